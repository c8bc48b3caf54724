#include "fits_fixture.h"

#include <cstdio>

#include <gtest/gtest.h>

#include <fitsio.h>

namespace rimag::cli::test {

namespace {

void Check(int status, const char* what) {
  if (status == 0) return;
  char text[FLEN_STATUS];
  fits_get_errstatus(status, text);
  ADD_FAILURE() << what << ": " << text;
}

// "TSCAL# = 0.001" for column 3 as the 80-character card "TSCAL3  = 0.001".
std::string Card(std::string card, int column) {
  const auto hash = card.find('#');
  card.replace(hash, 1, std::to_string(column));
  const auto equals = card.find('=');
  std::string name = card.substr(0, equals);
  name.erase(name.find_last_not_of(' ') + 1);
  std::string value = card.substr(equals + 1);
  value.erase(0, value.find_first_not_of(' '));
  name.resize(8, ' ');
  return name + "= " + value;
}

}  // namespace

void WriteFitsFixture(const std::filesystem::path& path, long rows,
                      const std::vector<FitsFixtureColumn>& columns, bool append) {
  int status = 0;
  fitsfile* file = nullptr;
  if (append) {
    fits_open_diskfile(&file, path.string().c_str(), READWRITE, &status);
  } else {
    fits_create_diskfile(&file, path.string().c_str(), &status);
  }
  Check(status, "open");
  if (status != 0) return;
  std::vector<char*> names, forms, units;
  for (const auto& c : columns) {
    names.push_back(const_cast<char*>(c.name.c_str()));
    forms.push_back(const_cast<char*>(c.tform.c_str()));
    units.push_back(const_cast<char*>(c.unit.c_str()));
  }
  fits_create_tbl(file, BINARY_TBL, rows, static_cast<int>(columns.size()), names.data(),
                  forms.data(), units.data(), "TABLE", &status);
  Check(status, "create table");
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const int n = static_cast<int>(k + 1);
    for (const auto& card : columns[k].cards) {
      fits_write_record(file, Card(card, n).c_str(), &status);
    }
    fits_set_tscale(file, n, 1.0, 0.0, &status);
    Check(status, "keywords");
  }
  // The new keywords take effect, then the raw values go in unscaled.
  fits_set_hdustruc(file, &status);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const int n = static_cast<int>(k + 1);
    fits_set_tscale(file, n, 1.0, 0.0, &status);
    std::visit(
        [&](const auto& values) {
          using T = typename std::decay_t<decltype(values)>::value_type;
          if (values.empty()) return;
          if constexpr (std::is_same_v<T, std::int64_t>) {
            auto copy = values;
            fits_write_col(file, TLONGLONG, n, 1, 1, static_cast<LONGLONG>(copy.size()),
                           copy.data(), &status);
          } else if constexpr (std::is_same_v<T, float>) {
            auto copy = values;
            fits_write_col(file, TFLOAT, n, 1, 1, static_cast<LONGLONG>(copy.size()), copy.data(),
                           &status);
          } else if constexpr (std::is_same_v<T, double>) {
            auto copy = values;
            fits_write_col(file, TDOUBLE, n, 1, 1, static_cast<LONGLONG>(copy.size()), copy.data(),
                           &status);
          } else if constexpr (std::is_same_v<T, char>) {
            // Logicals: 'T' and 'F' as true and false, 0 as null.
            for (std::size_t r = 0; r < values.size(); ++r) {
              const auto row = static_cast<LONGLONG>(r + 1);
              if (values[r] == 0) {
                fits_write_col_null(file, n, row, 1, 1, &status);
              } else {
                char value = values[r] == 'T' ? 1 : 0;
                fits_write_col(file, TLOGICAL, n, row, 1, 1, &value, &status);
              }
            }
          } else {
            std::vector<char*> texts;
            for (const auto& s : values) texts.push_back(const_cast<char*>(s.c_str()));
            fits_write_col(file, TSTRING, n, 1, 1, static_cast<LONGLONG>(texts.size()),
                           texts.data(), &status);
          }
        },
        columns[k].values);
    Check(status, "write column");
  }
  fits_close_file(file, &status);
  Check(status, "close");
}

namespace {

std::string Block(const std::vector<std::string>& cards) {
  std::string bytes;
  for (std::string card : cards) {
    card.resize(80, ' ');
    bytes += card;
  }
  bytes += std::string("END").append(77, ' ');
  bytes.append((2880 - bytes.size() % 2880) % 2880, ' ');
  return bytes;
}

}  // namespace

void WriteRawFits(const std::filesystem::path& path, const std::vector<std::string>& cards,
                  const std::string& data) {
  std::string bytes = Block({"SIMPLE  =                    T", "BITPIX  =                    8",
                             "NAXIS   =                    0", "EXTEND  =                    T"});
  bytes += Block(cards);
  bytes += data;
  bytes.append((2880 - data.size() % 2880) % 2880, '\0');
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

}  // namespace rimag::cli::test
