/*
 * Builds small FITS files for tests by two routes: through cfitsio, which lays out the table while
 * the cells go in unscaled, and by joining header cards and data bytes directly. On the cfitsio
 * route the table is created first, its extra keyword cards are added next, cfitsio then reads the
 * header again, and the cells go in last. One status value runs through these calls and is not
 * reset, so after a failure the later writes do nothing and the next check fails the test.
 */
#include "fits_fixture.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include <fitsio.h>

namespace rimag::cli::test {

namespace {

// Records a failure without leaving the caller or clearing the status, so a caller that cannot go
// on must return by itself.
void Check(int status, const char* what) {
  if (status == 0) return;
  char text[FLEN_STATUS];
  fits_get_errstatus(status, text);
  ADD_FAILURE() << what << ": " << text;
}

// "TSCAL# = 0.001" for column 3 as the 80-character card "TSCAL3  = 0.001".
std::string Card(std::string card, int column) {
  // The text needs a '#' and an '=': without the '#', replace throws. Only the first '#' becomes
  // the number.
  const auto hash = card.find('#');
  card.replace(hash, 1, std::to_string(column));
  const auto equals = card.find('=');
  std::string name = card.substr(0, equals);
  name.erase(name.find_last_not_of(' ') + 1);
  std::string value = card.substr(equals + 1);
  value.erase(0, value.find_first_not_of(' '));
  // FITS keeps columns 1 to 8 for the keyword and marks a value by "= " in columns 9 and 10, so
  // TSCAL3 gets two blanks.
  name.resize(8, ' ');
  return name + "= " + value;
}

// A new table of the columns' names and forms (and units, where they have them) of `type`
// (BINARY_TBL, ASCII_TBL), in a new file at `path` or after its HDUs when `append`; null
// when cfitsio fails, the test failed.
template <typename Columns>
fitsfile* CreateTable(const std::filesystem::path& path, bool append, int type, long rows,
                      const Columns& columns, int& status) {
  fitsfile* file = nullptr;
  if (append) {
    fits_open_diskfile(&file, path.string().c_str(), READWRITE, &status);
  } else {
    fits_create_diskfile(&file, path.string().c_str(), &status);
  }
  Check(status, "open");
  // Only a failed open gives null; after a failed create the handle still comes back, for the
  // caller to close.
  if (status != 0) return nullptr;
  std::vector<char*> names, forms, units;
  for (const auto& c : columns) {
    // cfitsio takes non-const pointers. They point into the caller's columns, so the loop must
    // hold references: a copy's text would be gone before the create call.
    names.push_back(const_cast<char*>(c.name.c_str()));
    forms.push_back(const_cast<char*>(c.tform.c_str()));
    // ASCII fixture columns have no unit member; they get an empty unit.
    if constexpr (requires { c.unit; }) {
      units.push_back(const_cast<char*>(c.unit.c_str()));
    } else {
      units.push_back(const_cast<char*>(""));
    }
  }
  fits_create_tbl(file, type, rows, static_cast<int>(columns.size()), names.data(), forms.data(),
                  units.data(), type == ASCII_TBL ? "ASCII" : "TABLE", &status);
  Check(status, "create table");
  return file;
}

}  // namespace

void WriteFitsFixture(const std::filesystem::path& path, long rows,
                      const std::vector<FitsFixtureColumn>& columns, bool append) {
  int status = 0;
  fitsfile* file = CreateTable(path, append, BINARY_TBL, rows, columns, status);
  if (!file) return;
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
    // Reading the header again brought TSCALn and TZEROn into force, so they are neutralised here.
    // Otherwise 9100 under TSCAL 0.001 would be stored as 9100 / 0.001 = 9100000.
    fits_set_tscale(file, n, 1.0, 0.0, &status);
    std::visit(
        [&](const auto& values) {
          using T = typename std::decay_t<decltype(values)>::value_type;
          if (values.empty()) return;
          if constexpr (std::is_same_v<T, std::int64_t>) {
            // The copy gives cfitsio a non-const pointer. Elements run on from row 1 into the
            // following rows: ten floats in a 2E column fill five rows.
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
              // Each logical goes to element 1 of its own row, counted from 1, so this branch
              // suits columns of one logical a row.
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

void WriteAsciiFitsFixture(const std::filesystem::path& path,
                           const std::vector<FitsAsciiFixtureColumn>& columns, bool append) {
  int status = 0;
  // The first column sets the row count; every other column needs at least as many fields.
  const long rows = columns.empty() ? 0 : static_cast<long>(columns[0].fields.size());
  fitsfile* file = CreateTable(path, append, ASCII_TBL, rows, columns, status);
  if (!file) return;
  long row_bytes = 0;
  fits_read_key(file, TLONG, "NAXIS1", &row_bytes, nullptr, &status);
  std::vector<std::string> row_texts(static_cast<std::size_t>(rows),
                                     std::string(static_cast<std::size_t>(row_bytes), ' '));
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const int n = static_cast<int>(k + 1);
    for (const auto& card : columns[k].cards) {
      fits_write_record(file, Card(card, n).c_str(), &status);
    }
    long start = 0;
    fits_read_key(file, TLONG, ("TBCOL" + std::to_string(n)).c_str(), &start, nullptr, &status);
    // Reads the digits after the form's letter and stops at the full stop: F6.2 gives 6, A6 gives
    // 6.
    const auto width = static_cast<std::size_t>(std::atol(columns[k].tform.c_str() + 1));
    for (std::size_t r = 0; r < row_texts.size(); ++r) {
      std::string field = columns[k].fields[r];
      if (field.size() < width) {
        // In F5.2, "146" becomes "  146"; in A6, "HD 1" becomes "HD 1  ".
        field.insert(columns[k].tform[0] == 'A' ? field.size() : 0, width - field.size(), ' ');
      }
      // TBCOLn counts from 1, the string from 0. A field longer than its width is cut, so it
      // cannot spill into the next column.
      row_texts[r].replace(static_cast<std::size_t>(start - 1), width, field.substr(0, width));
    }
    Check(status, "keywords");
  }
  fits_set_hdustruc(file, &status);
  for (std::size_t r = 0; r < row_texts.size(); ++r) {
    // Writing whole rows as bytes skips cfitsio's number formatting, which would replace the texts
    // under test.
    fits_write_tblbytes(file, static_cast<LONGLONG>(r + 1), 1, row_bytes,
                        reinterpret_cast<unsigned char*>(row_texts[r].data()), &status);
  }
  Check(status, "write rows");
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
  // The outer remainder adds nothing when the block is already full. Eleven cards and END make 960
  // bytes and get 1920 blanks.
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
  // Both headers are whole blocks already, so the data's size alone sets the padding. Data is
  // filled with zero bytes, headers with blanks; empty data adds no block.
  bytes.append((2880 - data.size() % 2880) % 2880, '\0');
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

}  // namespace rimag::cli::test
