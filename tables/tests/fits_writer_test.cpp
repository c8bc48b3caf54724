#include "tables/fits_writer.h"

#include <gtest/gtest.h>

#include <fitsio.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "table_test_support.h"
#include "tables/fits_column_names.h"
#include "tables/fits_reader.h"
#include "test_support/test_folder.h"

namespace rimag::cli {
namespace {

using test::CollectedTable;

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class FitsWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = test_support::CreateTestFolder("fits_writer"); }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Writes the rows (texts, "<null>" for a null) and returns the first fault, "" for none.
  std::string Write(const std::filesystem::path& path, const std::vector<FitsOutputColumn>& columns,
                    const std::vector<std::vector<std::string>>& rows) {
    FitsWriter writer(path.string(), columns);
    std::string error;
    if (!writer.Open(error)) return error;
    for (const auto& row : rows) {
      std::vector<TableCell> cells;
      for (const auto& text : row) {
        cells.push_back(text == "<null>" ? TableCell{"", true} : TableCell{text, false});
      }
      if (!writer.WriteRow(cells, error)) return error;
    }
    if (!writer.Finish(error)) return error;
    return "";
  }

  CollectedTable Read(const std::filesystem::path& path, std::vector<FitsColumnInfo>* info) {
    CollectedTable table;
    FitsReader reader(path.string(), {});
    static_cast<void>(reader.Read(table.Handlers()));  // a fault is in table.fault
    *info = reader.column_info();
    return table;
  }

  std::filesystem::path folder_;
};

// What is written reads back as the same texts, types, units, UCDs and keywords.
TEST_F(FitsWriterTest, ColumnsReadBackAsWritten) {
  struct Case {
    FitsOutputColumn column;
    std::vector<std::string> texts;      // written
    std::vector<std::string> read_back;  // read; "" for the texts themselves
  };
  const std::vector<Case> cases = {
      {{{"V", "mag", "phot.mag;em.opt.R", "1D"}, {}},
       {"9.247", "-0", "<null>", "1e+300", ""},
       {"9.247", "-0", "<null>", "1e+300", "<null>"}},
      {{{"Vmag", "mag", "phot.mag;em.opt.V", "1E"}, {}},
       {"9.1", "0.482", "<null>", "-0", "+3"},
       {"9.1", "0.482", "<null>", "-0", "3"}},
      {{{"mmag", "", "", "1J"}, {"0.001", "", "-2147483648", ""}},
       {"9.1", "9.008", "<null>", "-0.26", "2147483.647"},
       {}},
      {{{"u16", "", "", "1I"}, {"", "32768", "", ""}}, {"0", "65535", "32768", "1", "12"}, {}},
      {{{"u64", "", "", "1K"}, {"", "9223372036854775808", "", ""}},
       {"18446744073709551615", "0", "1", "9223372036854775807", "5"},
       {}},
      {{{"byte", "", "", "1B"}, {"", "", "255", ""}}, {"0", "<null>", "254", "7", "8"}, {}},
      {{{"name", "", "", "8A"}, {}},
       {"HIP 1", "", "<null>", "12345678", "a\"b,c"},
       {"HIP 1", "", "", "12345678", "a\"b,c"}},
      {{{"flag", "", "", "1L"}, {}},
       {"T", "false", "<null>", "F", "true"},
       {"T", "F", "<null>", "F", "T"}},
      {{{"vec", "", "", "2E"}, {}},
       {"1 2", "9.1 nan", "-0 0", "3  4", "<null>"},
       {"1 2", "9.1 nan", "-0 0", "3 4", "nan nan"}},
  };
  std::vector<FitsOutputColumn> columns;
  std::vector<std::vector<std::string>> rows(5);
  for (const auto& c : cases) {
    columns.push_back(c.column);
    for (std::size_t r = 0; r < rows.size(); ++r) rows[r].push_back(c.texts[r]);
  }
  const auto path = folder_ / "out.fits";
  ASSERT_EQ(Write(path, columns, rows), "");
  std::vector<FitsColumnInfo> info;
  const CollectedTable table = Read(path, &info);
  ASSERT_EQ(table.fault, "");
  ASSERT_EQ(table.header.size(), cases.size());
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const auto& expected = cases[c].read_back.empty() ? cases[c].texts : cases[c].read_back;
    EXPECT_EQ(table.Column(c), expected) << cases[c].column.column.name;
    EXPECT_EQ(table.header[c].name, cases[c].column.column.name);
    EXPECT_EQ(table.header[c].unit, cases[c].column.column.unit);
    EXPECT_EQ(table.header[c].ucd, cases[c].column.column.ucd);
    EXPECT_EQ(table.header[c].datatype, cases[c].column.column.datatype);
    EXPECT_EQ(info[c].tscal, cases[c].column.keywords.tscal);
    EXPECT_EQ(info[c].tzero, cases[c].column.keywords.tzero);
    EXPECT_EQ(info[c].tnull, cases[c].column.keywords.tnull);
  }
}

TEST_F(FitsWriterTest, ACellThatDoesNotFitItsColumnIsAnErrorNamingIt) {
  struct Case {
    FitsOutputColumn column;
    std::string text;
    std::string message;     // a part of the error
    std::string good = "1";  // a cell that fits, for the first row
  };
  const std::vector<Case> cases = {
      {{{"x", "", "", "1D"}, {}}, "9,1", "\"9,1\" is not a number"},
      {{{"x", "", "", "1E"}, {}}, "abc", "is not a number"},
      {{{"x", "", "", "1J"}, {}}, "<null>", "has no TNULL"},
      {{{"x", "", "", "1J"}, {}}, "1.5", "not a whole number"},
      {{{"x", "", "", "1J"}, {}}, "2147483648", "out of the column's range"},
      {{{"x", "", "", "1B"}, {}}, "-1", "out of the column's range"},
      {{{"x", "", "", "1J"}, {"0.001", "", "", ""}}, "9.0005", "scaling"},
      {{{"x", "", "", "1L"}, {}}, "yes", "not T or F", "T"},
      {{{"x", "", "", "2D"}, {}}, "1", "fewer than 2 elements", "1 2"},
      {{{"x", "", "", "2D"}, {}}, "1 2 3", "more than 2 elements", "1 2"},
      {{{"x", "", "", "1X"}, {}}, "1", "not written"},
      {{{"x", "", "", "1PE(3)"}, {}}, "1", "not written"},
      {{{"x", "", "", "1Z"}, {}}, "1", "TFORM"},
  };
  int file = 0;
  for (const auto& c : cases) {
    const auto path = folder_ / ("bad" + std::to_string(file++) + ".fits");
    const std::string error = Write(path, {c.column}, {{c.good}, {c.text}});
    EXPECT_NE(error.find(c.message), std::string::npos) << c.message << " in: " << error;
    if (c.message != "not written" && c.message != "TFORM") {
      EXPECT_NE(error.find("row 2, column x"), std::string::npos) << error;
    }
  }
  // The path must be new: an existing file is not overwritten.
  const auto path = folder_ / "bad0.fits";
  EXPECT_NE(Write(path, {cases[0].column}, {}).find("cannot create"), std::string::npos);
}

// A text longer than its column widens it, the rows written before moved with it, rather
// than ending the writing (a run of a catalogue whose names are longer than 64A).
TEST_F(FitsWriterTest, ATextLongerThanItsColumnWidensTheColumn) {
  const auto path = folder_ / "wide.fits";
  const std::string long_text(70, 'x');
  const FitsOutputColumn column{{"x", "", "", "3A"}, {}};
  EXPECT_EQ(Write(path, {column}, {{"{1}"}, {"abcd"}, {"ab"}, {long_text}}), "");
  const std::string bytes = ReadBytes(path);
  EXPECT_NE(bytes.find("TFORM1  = '70A"), std::string::npos);
  EXPECT_NE(bytes.find("NAXIS2  =                    4"), std::string::npos);
  for (const std::string& text : {std::string("{1}"), std::string("abcd"), long_text}) {
    EXPECT_NE(bytes.find(text), std::string::npos) << text;
  }
}

// A table written into a file the caller holds open is the one written by name, byte for byte,
// over several ranges and a column widened on the way (its header patched at the end); a file
// that is not empty is not written over.
TEST_F(FitsWriterTest, ATableWrittenIntoAnOpenFileIsTheOneWrittenByName) {
  constexpr long kRows = 2 * kMaxRowsPerRange + 77;
  std::vector<std::vector<std::string>> rows;
  for (long r = 0; r < kRows; ++r) {
    rows.push_back({std::to_string(r), r == kMaxRowsPerRange + 3 ? std::string(90, 'w') : "n"});
  }
  const std::vector<FitsOutputColumn> columns = {{{"n", "", "", "1K"}, {}},
                                                 {{"t", "", "", "2A"}, {}}};
  const auto by_name = folder_ / "by_name.fits";
  ASSERT_EQ(Write(by_name, columns, rows), "");

  const auto in_place = folder_ / "in_place.fits";
  std::FILE* file = std::fopen(in_place.string().c_str(), "w+b");
  ASSERT_NE(file, nullptr);
  const int fd = fileno(file);
  {
    FitsWriter writer(fd, columns, "in_place.fits");
    std::string error;
    ASSERT_TRUE(writer.Open(error)) << error;
    for (const auto& row : rows) {
      ASSERT_TRUE(writer.WriteRow({{row[0], false}, {row[1], false}}, error)) << error;
    }
    ASSERT_TRUE(writer.Finish(error)) << error;
  }
  std::fclose(file);
  const std::string bytes = ReadBytes(in_place);
  EXPECT_EQ(bytes, ReadBytes(by_name));
  EXPECT_NE(bytes.find("TFORM2  = '90A"), std::string::npos);
  std::vector<FitsColumnInfo> info;
  EXPECT_EQ(Read(in_place, &info).rows, rows);

  file = std::fopen(in_place.string().c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  FitsWriter over(fileno(file), columns, "in_place.fits");
  std::string error;
  EXPECT_FALSE(over.Open(error));
  EXPECT_NE(error.find("cannot create in_place.fits"), std::string::npos) << error;
  std::fclose(file);
  EXPECT_EQ(ReadBytes(in_place), bytes);
}

// Names FITS cannot hold as they are (beyond ASCII, control characters, bytes that are not
// UTF-8, too long, trailing blanks, the same as another's) are written as distinct printable
// names that fit a card, and whole, escaped, in TCOMMn; names it can hold are kept, and win over
// the new names of others.
TEST_F(FitsWriterTest, EveryColumnGetsADistinctPrintableNameAndKeepsItsWholeName) {
  const std::string a70(70, 'a');
  const std::string b68(68, 'b');
  std::string stars;  // 20 times 星, escaped 120 characters
  std::string escaped_stars;
  for (int k = 0; k < 20; ++k) {
    stars += "\u661f";
    escaped_stars += "\\u661F";
  }
  const struct {
    std::string name;
    std::string ttype;
    std::string escaped;  // "" when not checked
  } cases[] = {
      {"V", "V", ""},
      {"it's", "it's", ""},
      {"\u661f\u306e\u8868", "\\u661F\\u306E\\u8868", "\\u661F\\u306E\\u8868"},  // 星の表
      {"\U0001F600", "\\U0001F600", "\\U0001F600"},
      {stars, escaped_stars.substr(0, 66) + "~1", escaped_stars},
      {a70 + "1", std::string(66, 'a') + "~1", a70 + "1"},
      {a70 + "2", std::string(66, 'a') + "~2", a70 + "2"},
      {b68 + "x", std::string(66, 'b') + "~1", b68 + "x"},  // the same up to character 68
      {b68 + "y", std::string(66, 'b') + "~2", b68 + "y"},
      {std::string(40, '\''), std::string(33, '\'') + "~1", std::string(40, '\'')},
      {"x\x01y\x7f", "x\\x01y\\x7F", "x\\x01y\\x7F"},
      {"tab\tand\nline", "tab\\x09and\\x0Aline", "tab\\x09and\\x0Aline"},
      {"\xff\xfe", "\\xFF\\xFE", "\\xFF\\xFE"},
      {"\xe6\x98", "\\xE6\\x98", "\\xE6\\x98"},  // a character cut short
      {"back\\slash\xc3\xa9", "back\\\\slash\\u00E9", "back\\\\slash\\u00E9"},
      {"B ", "B\\x20", "B\\x20"},  // "B" to FITS
      {"V", "V~2", "V"},           // the same as another: V~1 below is kept
      {"V~1", "V~1", ""},
      {"\\u661F", "\\u661F", ""},  // as it is: 星 escaped must go elsewhere
      {"\u661f", "\\u661F~1", "\\u661F"},
      {"", "~1", ""},
      {"", "~2", ""},
  };
  std::vector<std::string> names;
  std::vector<FitsOutputColumn> columns;
  for (const auto& c : cases) {
    names.push_back(c.name);
    columns.push_back({{c.name, "", "", "1D"}, {}});
  }
  const std::vector<FitsColumnName> fits = FitsColumnNames(names);
  ASSERT_EQ(fits.size(), std::size(cases));
  std::set<std::string> distinct;
  for (std::size_t k = 0; k < fits.size(); ++k) {
    const auto& c = cases[k];
    SCOPED_TRACE(k);
    EXPECT_EQ(fits[k].ttype, c.ttype);
    EXPECT_EQ(fits[k].changed, c.ttype != c.name);
    if (fits[k].changed && !c.escaped.empty()) {
      EXPECT_EQ(fits[k].escaped, c.escaped);
    }
    EXPECT_TRUE(
        std::all_of(c.ttype.begin(), c.ttype.end(), [](char x) { return x >= 0x20 && x < 0x7f; }));
    EXPECT_LE(c.ttype.size() + std::count(c.ttype.begin(), c.ttype.end(), '\''), 68u);
    EXPECT_NE(c.ttype.back(), ' ');
    distinct.insert(c.ttype);
  }
  EXPECT_EQ(distinct.size(), fits.size());

  // In the file: TTYPEn as above, TCOMMn for a name not kept, read back by cfitsio.
  const auto path = folder_ / "names.fits";
  std::vector<std::string> row(columns.size(), "1");
  ASSERT_EQ(Write(path, columns, {row}), "");
  fitsfile* file = nullptr;
  int status = 0;
  ASSERT_EQ(fits_open_table(&file, path.string().c_str(), READONLY, &status), 0);
  for (std::size_t k = 0; k < fits.size(); ++k) {
    SCOPED_TRACE(k);
    const std::string index = std::to_string(k + 1);
    char ttype[FLEN_VALUE];
    fits_read_key_str(file, ("TTYPE" + index).c_str(), ttype, nullptr, &status);
    EXPECT_EQ(status == 0 ? std::string(ttype) : std::string(), fits[k].ttype);
    status = 0;
    char* whole = nullptr;
    fits_read_key_longstr(file, ("TCOMM" + index).c_str(), &whole, nullptr, &status);
    EXPECT_EQ(status == 0, fits[k].changed);
    if (whole != nullptr) {
      EXPECT_EQ(std::string(whole), fits[k].escaped);
      fits_free_memory(whole, &status);
    }
    status = 0;
  }
  fits_close_file(file, &status);
}

// A unit or UCD beyond printable ASCII is written in the names' escapes, never with blanks
// for its bytes ("µmag" read as "  mag" would be a million times off).
TEST_F(FitsWriterTest, AUnitOrUcdBeyondAsciiIsWrittenEscaped) {
  const struct {
    std::string unit, ucd, unit_read, ucd_read;
  } cases[] = {
      {"\u00b5mag", "phot.mag;\u00e9", "\\u00B5mag", "phot.mag;\\u00E9"},
      {"mag", "phot.mag;em.opt.V", "mag", "phot.mag;em.opt.V"},
      {"deg\x01", "x ", "deg\\x01", "x\\x20"},
  };
  std::vector<FitsOutputColumn> columns;
  for (const auto& c : cases) columns.push_back({{"c" + c.unit_read, c.unit, c.ucd, "1D"}, {}});
  const auto path = folder_ / "units.fits";
  ASSERT_EQ(Write(path, columns, {std::vector<std::string>(columns.size(), "1")}), "");
  std::vector<FitsColumnInfo> info;
  const CollectedTable table = Read(path, &info);
  ASSERT_EQ(table.header.size(), std::size(cases));
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    EXPECT_EQ(table.header[k].unit, cases[k].unit_read);
    EXPECT_EQ(table.header[k].ucd, cases[k].ucd_read);
  }
}

// Rows go out range after range; all of them come back in order.
TEST_F(FitsWriterTest, StreamsManyRows) {
  constexpr long kRows = 2 * kMaxRowsPerRange + 77;
  std::vector<std::vector<std::string>> rows;
  for (long r = 0; r < kRows; ++r) rows.push_back({std::to_string(r), std::to_string(r) + ".5"});
  const auto path = folder_ / "many.fits";
  ASSERT_EQ(Write(path, {{{"n", "", "", "1K"}, {}}, {{"x", "", "", "1D"}, {}}}, rows), "");
  std::vector<FitsColumnInfo> info;
  const CollectedTable table = Read(path, &info);
  ASSERT_EQ(table.rows.size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(table.rows, rows);
}

// Paths are UTF-8 whatever they hold: on Windows, where cfitsio's fopen reads paths in the
// ANSI code page, a Japanese folder and name are given to it in their short form.
TEST_F(FitsWriterTest, AFolderAndNameOfAnyScriptAreWrittenAndRead) {
  const std::u8string folder_name = u8"\u661f\u306e\u8868";     // 星の表
  const std::u8string file_name = u8"\u4e8c\u91cd\u661f.fits";  // 二重星.fits
  const auto folder = folder_ / std::filesystem::path(folder_name);
  std::filesystem::create_directory(folder);
  const auto path = folder / std::filesystem::path(file_name);
  const std::u8string utf8 = path.u8string();
  const std::string path_text(utf8.begin(), utf8.end());

  FitsWriter writer(path_text, {{{"V", "mag", "", "1D"}, {}}});
  std::string error;
  ASSERT_TRUE(writer.Open(error)) << error;
  ASSERT_TRUE(writer.WriteRow({{"9.1", false}}, error)) << error;
  ASSERT_TRUE(writer.Finish(error)) << error;
  EXPECT_TRUE(std::filesystem::exists(path));

  CollectedTable table;
  FitsReader reader(path_text, {});
  EXPECT_TRUE(reader.Read(table.Handlers())) << table.fault;
  EXPECT_EQ(table.rows, (std::vector<std::vector<std::string>>{{"9.1"}}));
}

}  // namespace
}  // namespace rimag::cli
