#include "tables/fits_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include <fitsio.h>

#include "calc/number_text.h"
#include "fits_fixture.h"
#include "table_test_support.h"
#include "test_support/test_folder.h"

namespace rimag::cli {
namespace {

using test::CollectedTable;
using test::FitsFixtureColumn;
using I64 = std::vector<std::int64_t>;

constexpr float kFloatNan = std::numeric_limits<float>::quiet_NaN();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// A copy of `from` at `to` with the bytes at the given offsets changed.
void CopyWithBytes(const std::filesystem::path& from, const std::filesystem::path& to,
                   const std::vector<std::pair<long, char>>& bytes) {
  if (from != to) std::filesystem::copy_file(from, to);
  std::FILE* file = std::fopen(to.string().c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  for (const auto& [offset, byte] : bytes) {
    std::fseek(file, offset, SEEK_SET);
    std::fputc(byte, file);
  }
  std::fclose(file);
}

class FitsReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = test_support::CreateTestFolder("fits_reader"); }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  CollectedTable Read(const std::filesystem::path& path, FitsReadOptions options = {},
                      std::vector<FitsColumnInfo>* info = nullptr) {
    CollectedTable table;
    FitsReader reader(path.string(), options);
    const bool complete = reader.Read(table.Handlers());
    EXPECT_EQ(complete, table.fault.empty()) << table.fault;
    if (info) *info = reader.column_info();
    return table;
  }

  std::filesystem::path folder_;
};

// A column of each kind, with its five rows' stored values and texts: the four ways of reading
// with cfitsio that change digits each have a column here that fails if it returns.
struct CellCase {
  FitsFixtureColumn column;
  std::vector<std::string> texts;
};

std::vector<CellCase> CellCases() {
  return {
      // float32 through its own shortest text, not widened; -0.0 kept; NaN null.
      {{"f32", "1E", "mag", {}, std::vector<float>{9.1f, -0.0f, kFloatNan, 0.482f, 1e20f}},
       {"9.1", "-0", "<null>", "0.482", "1e+20"}},
      {{"f64", "1D", "", {}, std::vector<double>{9.34, -0.0, kNan, 0.1 + 0.2, -1e-300}},
       {"9.34", "-0", "<null>", "0.30000000000000004", "-1e-300"}},
      // Millimag with TNULL: the null is no number, the scaling exact in decimal.
      {{"mmag",
        "1J",
        "",
        {"TSCAL# = 0.001", "TZERO# = 0", "TNULL# = -2147483648"},
        I64{9100, 9008, kInt32Min, -260, 0}},
       {"9.1", "9.008", "<null>", "-0.26", "0"}},
      {{"u16", "1I", "", {"TZERO# = 32768"}, I64{-32768, 32767, 0, 1, -1}},
       {"0", "65535", "32768", "32769", "32767"}},
      {{"u64", "1K", "", {"TZERO# = 9223372036854775808"}, I64{kInt64Max, kInt64Min, -1, 0, 1}},
       {"18446744073709551615", "0", "9223372036854775807", "9223372036854775808",
        "9223372036854775809"}},
      {{"byte", "1B", "", {"TNULL# = 255"}, I64{0, 255, 200, 1, 254}},
       {"0", "<null>", "200", "1", "254"}},
      {{"scaled16", "1I", "", {"TSCAL# = 0.01", "TZERO# = 10"}, I64{5, -5, 0, 32767, -32768}},
       {"10.05", "9.95", "10", "337.67", "-317.68"}},
      {{"scaledE", "1E", "", {"TSCAL# = 0.5"}, std::vector<float>{9.1f, -0.0f, kFloatNan, 1, 3}},
       {"4.55", "0", "<null>", "0.5", "1.5"}},
      {{"name", "8A", "", {}, std::vector<std::string>{"HIP 1", "", "a,b \"c\"", "12345678", " x"}},
       {"HIP 1", "", "a,b \"c\"", "12345678", " x"}},
      {{"flag", "1L", "", {}, std::vector<char>{'T', 'F', 0, 'T', 'F'}},
       {"T", "F", "<null>", "T", "F"}},
      {{"vec", "2E", "", {}, std::vector<float>{1, 2, 9.1f, kFloatNan, -0.0f, 0, 3, 4, 5, 6}},
       {"1 2", "9.1 nan", "-0 0", "3 4", "5 6"}},
      {{"cplx", "1C", "", {}, std::vector<float>{1.5f, -2, 0, 0, 1, 1, 2, 2, 3, 3}},
       {"1.5 -2", "0 0", "1 1", "2 2", "3 3"}},
  };
}

std::vector<FitsFixtureColumn> ColumnsOf(const std::vector<CellCase>& cases) {
  std::vector<FitsFixtureColumn> columns;
  for (const auto& c : cases) columns.push_back(c.column);
  return columns;
}

TEST_F(FitsReaderTest, CellsAreTheStoredValuesTexts) {
  const std::vector<CellCase> cases = CellCases();
  const auto path = folder_ / "cells.fits";
  test::WriteFitsFixture(path, 5, ColumnsOf(cases));

  std::vector<FitsColumnInfo> info;
  const CollectedTable table = Read(path, {}, &info);
  ASSERT_EQ(table.header.size(), cases.size());
  ASSERT_EQ(table.rows.size(), 5u);
  EXPECT_EQ(table.positions, (std::vector<long>{1, 2, 3, 4, 5}));
  for (std::size_t c = 0; c < cases.size(); ++c) {
    EXPECT_EQ(table.header[c].name, cases[c].column.name);
    EXPECT_EQ(table.header[c].datatype, cases[c].column.tform);
    EXPECT_EQ(table.Column(c), cases[c].texts) << cases[c].column.name;
  }
  EXPECT_EQ(table.header[0].unit, "mag");
  EXPECT_EQ(info[2].tscal, "0.001");
  EXPECT_EQ(info[2].tnull, "-2147483648");
  const std::vector<std::string> not_a_number = {
      "", "", "", "", "", "", "", "", "", "a logical", "an array of 2 elements", "complex"};
  for (std::size_t c = 0; c < cases.size(); ++c) {
    EXPECT_EQ(info[c].not_a_number, not_a_number[c]) << cases[c].column.name;
  }
}

TEST_F(FitsReaderTest, UnitsAndUcdsComeFromTheHeader) {
  const auto path = folder_ / "ucd.fits";
  test::WriteFitsFixture(
      path, 1,
      {{"Vmag", "1E", "mag", {"TUCD# = 'phot.mag;em.opt.V'"}, std::vector<float>{9.1f}},
       {"B-V", "1D", "", {"TUCD# = 'phot.color;em.opt.B;em.opt.V'"}, std::vector<double>{0.5}}});
  const CollectedTable table = Read(path);
  ASSERT_EQ(table.header.size(), 2u);
  EXPECT_EQ(table.header_calls, 1);
  EXPECT_EQ(table.header[0].unit, "mag");
  EXPECT_EQ(table.header[0].ucd, "phot.mag;em.opt.V");
  EXPECT_EQ(table.header[1].name, "B-V");
  EXPECT_EQ(table.header[1].unit, "");
  EXPECT_EQ(table.header[1].ucd, "phot.color;em.opt.B;em.opt.V");
}

// Rows come range after range, in order and each once, in a file whose name holds what
// cfitsio's filename syntax would take for an extension.
TEST_F(FitsReaderTest, StreamsEveryRowOnceInOrder) {
  constexpr long kRows = 2 * kMaxRowsPerRange + 123;
  std::vector<double> values(kRows);
  for (long r = 0; r < kRows; ++r) {
    values[static_cast<std::size_t>(r)] = static_cast<double>(r) * 0.25;
  }
  const auto path = folder_ / "big[1].fits";
  test::WriteFitsFixture(path, kRows, {{"x", "1D", "", {}, values}});
  const CollectedTable table = Read(path);
  ASSERT_EQ(table.rows.size(), static_cast<std::size_t>(kRows));
  for (long r = 0; r < kRows; r += 997) {
    EXPECT_EQ(table.positions[static_cast<std::size_t>(r)], r + 1);
    EXPECT_EQ(table.rows[static_cast<std::size_t>(r)][0],
              NumberToText(static_cast<double>(r) * 0.25));
  }
}

// A file cut short: the rows wholly in it are handed on, then a fault at the first row that is
// not, with its number.
TEST_F(FitsReaderTest, ATruncatedFileIsAFaultAtTheFirstMissingRow) {
  constexpr long kRows = 5000;
  std::vector<double> values(kRows);
  for (long r = 0; r < kRows; ++r) {
    values[static_cast<std::size_t>(r)] = static_cast<double>(r) + 0.5;
  }
  const auto path = folder_ / "cut.fits";
  test::WriteFitsFixture(path, kRows, {{"x", "1D", "", {}, values}});
  // The header is two 2880-byte blocks at most; cut the data after row 3001 and a half.
  const auto data_start = std::filesystem::file_size(path) - ((kRows * 8 + 2879) / 2880) * 2880;
  std::filesystem::resize_file(path, data_start + 3001 * 8 + 4);
  const CollectedTable table = Read(path);
  EXPECT_NE(table.fault.find("cut short: it holds 3001 whole rows of the 5000"), std::string::npos)
      << table.fault;
  ASSERT_FALSE(table.rows.empty());
  const auto kept = static_cast<long>(table.rows.size());
  // cfitsio reads whole 2880-byte blocks and fails at row 2881; the rest of the rows that the
  // file holds whole are read from its bytes.
  EXPECT_EQ(kept, 3001);
  EXPECT_EQ(table.fault_position, kept + 1);
  for (long r = 0; r < kept; r += 101) {
    EXPECT_EQ(table.rows[static_cast<std::size_t>(r)][0],
              NumberToText(static_cast<double>(r) + 0.5));
  }
  EXPECT_EQ(table.rows.back()[0], "3000.5");
}

// The rows that only the file's bytes hold (all in its one partial block here) are the same
// cells as when the file is whole, for every kind of column.
TEST_F(FitsReaderTest, RowsReadFromACutFilesBytesAreTheSameCells) {
  const auto path = folder_ / "cells.fits";
  test::WriteFitsFixture(path, 5, ColumnsOf(CellCases()));
  const CollectedTable whole = Read(path);
  ASSERT_EQ(whole.rows.size(), 5u);
  long row_bytes = 0;
  LONGLONG header_start = 0;
  LONGLONG data_start = 0;
  LONGLONG data_end = 0;
  {
    int status = 0;
    fitsfile* file = nullptr;
    fits_open_diskfile(&file, path.string().c_str(), READONLY, &status);
    int type = 0;
    fits_movabs_hdu(file, 2, &type, &status);
    fits_read_key(file, TLONG, "NAXIS1", &row_bytes, nullptr, &status);
    fits_get_hduaddrll(file, &header_start, &data_start, &data_end, &status);
    fits_close_file(file, &status);
    ASSERT_EQ(status, 0);
  }
  std::filesystem::resize_file(
      path, static_cast<std::uintmax_t>(data_start + 3 * row_bytes + row_bytes / 2));
  const CollectedTable cut = Read(path);
  EXPECT_EQ(cut.rows,
            std::vector<std::vector<std::string>>(whole.rows.begin(), whole.rows.begin() + 3));
  EXPECT_EQ(cut.fault_position, 4);
  EXPECT_NE(cut.fault.find("row 4 is missing"), std::string::npos) << cut.fault;
}

TEST_F(FitsReaderTest, TheTableIsTheFirstBinaryTableOrTheExtensionAsked) {
  const auto path = folder_ / "two.fits";
  test::WriteFitsFixture(path, 1, {{"first", "1J", "", {}, I64{1}}});
  test::WriteFitsFixture(path, 2, {{"second", "1J", "", {}, I64{2, 3}}}, true);

  struct Case {
    int hdu;
    std::string first_name;  // "" for a fault
    std::string fault;       // a part of the fault's message
  };
  const Case cases[] = {
      {-1, "first", ""},         {1, "first", ""}, {2, "second", ""}, {0, "", "not a binary table"},
      {3, "", "no extension 3"},
  };
  for (const auto& c : cases) {
    const CollectedTable table = Read(path, {c.hdu});
    if (c.first_name.empty()) {
      EXPECT_NE(table.fault.find(c.fault), std::string::npos) << c.hdu << ": " << table.fault;
      EXPECT_EQ(table.fault_position, 0);
      EXPECT_EQ(table.header_calls, 0);
    } else {
      ASSERT_EQ(table.header.size(), 1u) << c.hdu;
      EXPECT_EQ(table.header[0].name, c.first_name);
    }
  }
}

// An ASCII table's numbers are the texts of its fields, as CSV's cells are: blanks dropped,
// blank or TNULLn's text null, FORTRAN's D exponent read as E, the implied full stop of Fw.d
// and Ew.d where the field has none, TSCALn and TZEROn applied exactly; text stays text, but
// for TNULLn's.
TEST_F(FitsReaderTest, AnAsciiTablesNumbersAreTheTextsOfItsFields) {
  struct AsciiCase {
    test::FitsAsciiFixtureColumn column;
    std::vector<std::string> texts;
  };
  const AsciiCase cases[] = {
      {{"name", "A6", {"TNULL# = 'none'"}, {"HD 1", " HD 2", "none"}}, {"HD 1", " HD 2", "<null>"}},
      {{"note", "A3", {}, {"", "a", " b"}}, {"", "a", " b"}},
      {{"Vmag", "F6.2", {}, {"-1.46", " 8.08 ", ""}}, {"-1.46", "8.08", "<null>"}},
      {{"Dmag", "D10.3", {}, {"1.5D2", "2.5D-1", "1.0e1"}}, {"1.5E2", "2.5E-1", "1.0e1"}},
      {{"n", "I4", {"TNULL# = '-99'"}, {"42", "-99", "+7"}}, {"42", "<null>", "+7"}},
      {{"scaled", "I5", {"TSCAL# = 0.01", "TZERO# = 10"}, {"146", "0", "-5"}},
       {"11.46", "10", "9.95"}},
      {{"implied", "F5.2", {}, {"146", "1.5", "-5"}}, {"1.46", "1.5", "-0.05"}},
      {{"impliedE", "E8.2", {"TNULL# = '*'"}, {"146E1", "-5D3", "*"}},
       {"1.46E1", "-0.05E3", "<null>"}},
      {{"word", "F6.2", {}, {"x", "1.2.3", "2.5d-1"}}, {"x", "1.2.3", "2.5d-1"}},
  };
  std::vector<test::FitsAsciiFixtureColumn> columns;
  for (const auto& c : cases) columns.push_back(c.column);
  const auto path = folder_ / "ascii.fits";
  test::WriteAsciiFitsFixture(path, columns);

  std::vector<FitsColumnInfo> info;
  const CollectedTable table = Read(path, {}, &info);
  ASSERT_EQ(table.header.size(), std::size(cases)) << table.fault;
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.positions, (std::vector<long>{1, 2, 3}));
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    EXPECT_EQ(table.header[c].name, cases[c].column.name);
    EXPECT_EQ(table.header[c].datatype, cases[c].column.tform);
    EXPECT_EQ(table.Column(c), cases[c].texts) << cases[c].column.name;
    EXPECT_EQ(info[c].not_a_number, "") << cases[c].column.name;
    EXPECT_TRUE(info[c].ascii_table);
  }
  EXPECT_EQ(info[4].tnull, "-99");

  // The same rows from the file's bytes, where cfitsio cannot read the last, partial block.
  const auto cut = folder_ / "ascii_cut.fits";
  std::filesystem::copy_file(path, cut);
  LONGLONG header_start = 0, data_start = 0, data_end = 0;
  {
    int status = 0;
    fitsfile* file = nullptr;
    fits_open_table(&file, path.string().c_str(), READONLY, &status);
    fits_get_hduaddrll(file, &header_start, &data_start, &data_end, &status);
    fits_close_file(file, &status);
    ASSERT_EQ(status, 0);
  }
  std::filesystem::resize_file(cut, static_cast<std::uintmax_t>(data_end));
  const CollectedTable from_bytes = Read(cut);
  EXPECT_EQ(from_bytes.rows, table.rows) << from_bytes.fault;

  // A field that does not lie inside its row is a fault before any row, saying where it must.
  for (const char* tbcol : {"0", "2", "-3"}) {
    const auto outside = folder_ / "outside.fits";
    std::filesystem::remove(outside);
    test::WriteRawFits(
        outside,
        {"XTENSION= 'TABLE   '", "BITPIX  =                    8", "NAXIS   =                    2",
         "NAXIS1  =                    4", "NAXIS2  =                    1",
         "PCOUNT  =                    0", "GCOUNT  =                    1",
         "TFIELDS =                    1", "TTYPE1  = 'V       '", "TFORM1  = 'F4.1    '",
         std::string("TBCOL1  = ") + tbcol},
        "9.10");
    const CollectedTable refused = Read(outside);
    EXPECT_NE(refused.fault.find("an ASCII table with a column that lies outside its rows"),
              std::string::npos)
        << tbcol << ": " << refused.fault;
    EXPECT_TRUE(refused.rows.empty()) << tbcol;
  }
}

// The first table of either kind is read, or the one asked for, binary or ASCII: never another
// than that.
TEST_F(FitsReaderTest, TheTableIsTheFirstOfEitherKindOrTheOneAsked) {
  const auto path = folder_ / "ascii_then_binary.fits";
  test::WriteAsciiFitsFixture(path, {{"ascii", "F5.2", {}, {"1.25"}}});
  test::WriteFitsFixture(path, 1, {{"binary", "1J", "", {}, I64{2}}}, true);
  const struct {
    int hdu;
    std::string first_name;
    std::string cell;
  } cases[] = {{-1, "ascii", "1.25"}, {1, "ascii", "1.25"}, {2, "binary", "2"}};
  for (const auto& c : cases) {
    const CollectedTable table = Read(path, {c.hdu});
    ASSERT_EQ(table.header.size(), 1u) << c.hdu << ": " << table.fault;
    EXPECT_EQ(table.header[0].name, c.first_name) << c.hdu;
    EXPECT_EQ(table.Column(0), std::vector<std::string>{c.cell}) << c.hdu;
  }
}

TEST_F(FitsReaderTest, WhatIsNoFitsTableIsAFaultBeforeAnyRow) {
  const auto text = folder_ / "text.fits";
  {
    std::FILE* file = std::fopen(text.string().c_str(), "w");
    std::fputs("HIP,Vmag\n1,9.1\n", file);
    std::fclose(file);
  }
  const auto image = folder_ / "image.fits";
  {
    int status = 0;
    fitsfile* file = nullptr;
    fits_create_diskfile(&file, image.string().c_str(), &status);
    long size[] = {2, 2};
    fits_create_img(file, SHORT_IMG, 2, size, &status);
    fits_close_file(file, &status);
    ASSERT_EQ(status, 0);
  }
  // A header byte that no FITS header may hold, which overruns cfitsio's buffers.
  const auto non_ascii = folder_ / "non_ascii.fits";
  test::WriteFitsFixture(non_ascii, 1, {{"Vmag", "1E", "", {}, std::vector<float>{9.1f}}});
  constexpr long kTtype1 = 2880 + 8 * 80 + 12;  // inside TTYPE1's value
  constexpr long kBitpix = 2880 + 1 * 80;       // the extension's BITPIX card
  CopyWithBytes(non_ascii, non_ascii, {{kTtype1, '\xF6'}});
  // A BITPIX that is no number, or none that FITS allows: cfitsio works out absurd sizes.
  const auto bad_bitpix = folder_ / "bad_bitpix.fits";
  CopyWithBytes(non_ascii, bad_bitpix, {{kTtype1, 'x'}, {kBitpix + 19, '('}});
  const auto odd_bitpix = folder_ / "odd_bitpix.fits";
  CopyWithBytes(non_ascii, odd_bitpix, {{kTtype1, 'x'}, {kBitpix + 29, '7'}});
  const auto quoted_naxis2 = folder_ / "quoted_naxis2.fits";  // NAXIS2  =     1"
  CopyWithBytes(non_ascii, quoted_naxis2, {{kTtype1, 'x'}, {kBitpix + 3 * 80 + 30, '"'}});
  // A file that ends inside a header: cfitsio, given the partial block, reads garbage sizes.
  const auto cut_header = folder_ / "cut_header.fits";
  std::filesystem::copy_file(bad_bitpix, cut_header);
  std::filesystem::resize_file(cut_header, 2880 + 1000);
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {folder_ / "missing.fits", "cannot open"},
      {text, "not a FITS file"},
      {image, "holds no binary table"},
      {non_ascii, "not printable ASCII (246) in its card 9"},
      {bad_bitpix, "header 1 of"},
      {bad_bitpix, "a BITPIX that is not a whole number"},
      {odd_bitpix, "BITPIX, NAXIS, PCOUNT, GCOUNT or TFIELDS that is missing or out of"},
      {quoted_naxis2, "a NAXIS2 that is not a whole number"},
      {cut_header, "header 1 of"},
      {cut_header, "ends before its END"},
  };
  for (const auto& [path, message] : cases) {
    const CollectedTable table = Read(path);
    EXPECT_NE(table.fault.find(path.filename().string()), std::string::npos) << table.fault;
    EXPECT_NE(table.fault.find(message), std::string::npos) << table.fault;
    EXPECT_EQ(table.fault_position, 0);
    EXPECT_TRUE(table.rows.empty());
  }
}

// The cards of a binary table of one row: V as 1E and the column `text_form`, with `extra`
// cards after TFIELDS.
std::vector<std::string> TableCards(const std::string& text_form, long row_bytes,
                                    const std::vector<std::string>& extra) {
  std::vector<std::string> cards = {
      "XTENSION= 'BINTABLE'",
      "BITPIX  =                    8",
      "NAXIS   =                    2",
      "NAXIS1  = " + std::string(20 - std::to_string(row_bytes).size(), ' ') +
          std::to_string(row_bytes),
      "NAXIS2  =                    1",
      "PCOUNT  =                    0",
      "GCOUNT  =                    1",
      "TFIELDS =                    2",
      "TTYPE1  = 'V       '",
      "TFORM1  = 'E       '",
      "TFORM2  = '" + text_form + "'"};
  cards.insert(cards.end(), extra.begin(), extra.end());
  return cards;
}

// Every keyword whose text cfitsio copies into a buffer of its own, unquoted, as long as the
// buffer, with a quote never closed or too long for what cfitsio keeps: a fault before cfitsio
// parses the header (an unquoted column name of 70 characters aborted the run inside cfitsio).
TEST_F(FitsReaderTest, AHeaderTextThatCfitsioWouldMisreadIsAFaultNamingTheKeyword) {
  const std::string long_text(70, 'q');
  struct TextCase {
    std::string card;
    std::string keyword;
    std::string rule;
  };
  std::vector<TextCase> cases;
  for (const std::string keyword : {"TTYPE2", "TUNIT2", "TDISP2", "TDIM2", "EXTNAME"}) {
    const std::string name = keyword + std::string(8 - keyword.size(), ' ') + "= ";
    cases.push_back({name + "text", keyword, "is not a quoted text"});
    cases.push_back({name + long_text, keyword, "is not a quoted text"});
    cases.push_back({name + "'text", keyword, "opens a quote that it never closes"});
    cases.push_back({name + "'it''s", keyword, "opens a quote that it never closes"});
  }
  cases.push_back({"TFORM1  = 'E       '", "", ""});  // a repeated TFORM1 is no fault
  cases.push_back({"TFORM2  = '0000000004A'", "TFORM2", "is 11 characters long, more than the 9"});
  std::vector<std::filesystem::path> paths;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const auto path = folder_ / ("text" + std::to_string(k) + ".fits");
    test::WriteRawFits(path, TableCards("4A", 8, {cases[k].card}), std::string("A\x10\0\0HD 1", 8));
    const CollectedTable table = Read(path);
    if (cases[k].keyword.empty()) {
      EXPECT_EQ(table.fault, "") << cases[k].card;
      continue;
    }
    EXPECT_NE(table.fault.find("header 1 of " + path.string() + " has a " + cases[k].keyword +
                               " that " + cases[k].rule),
              std::string::npos)
        << cases[k].card << "\n"
        << table.fault;
    EXPECT_EQ(table.header_calls, 0);
  }
  // XTENSION itself, and an ASCII table's null text, which cfitsio cuts to 17 characters.
  const auto unquoted_extension = folder_ / "xtension.fits";
  auto cards = TableCards("4A", 8, {});
  cards[0] = "XTENSION= BINTABLE";
  test::WriteRawFits(unquoted_extension, cards, std::string(8, '\0'));
  EXPECT_NE(Read(unquoted_extension).fault.find("has a XTENSION that is not a quoted text"),
            std::string::npos);
  const auto ascii_null = folder_ / "ascii_null.fits";
  test::WriteRawFits(
      ascii_null,
      {"XTENSION= 'TABLE   '", "BITPIX  =                    8", "NAXIS   =                    2",
       "NAXIS1  =                    4", "NAXIS2  =                    1",
       "PCOUNT  =                    0", "GCOUNT  =                    1",
       "TFIELDS =                    1", "TTYPE1  = 'V       '", "TFORM1  = 'F4.1    '",
       "TBCOL1  =                    1", "TNULL1  = '123456789012345678'"},
      "9.10");
  EXPECT_NE(
      Read(ascii_null).fault.find("has a TNULL1 that is 18 characters long, more than the 17"),
      std::string::npos)
      << Read(ascii_null).fault;
}

// A table without PCOUNT or GCOUNT: cfitsio went on with a column count it never read and
// asked calloc for about 15 PB.
TEST_F(FitsReaderTest, ATableWithoutPcountOrGcountIsAFaultOfItsOwn) {
  for (const std::string keyword : {"PCOUNT", "GCOUNT"}) {
    auto cards = TableCards("4A", 8, {});
    cards.erase(std::find_if(cards.begin(), cards.end(),
                             [&](const std::string& card) { return card.starts_with(keyword); }));
    const auto path = folder_ / (keyword + ".fits");
    test::WriteRawFits(path, cards, std::string(8, '\0'));
    const CollectedTable table = Read(path);
    EXPECT_NE(table.fault.find("header 1 of " + path.string() + " is a table without " + keyword),
              std::string::npos)
        << table.fault;
  }
}

// A column of several strings a row, by rAw or by TDIM: each row's own strings, as a JSON array;
// one string a row stays its text.
TEST_F(FitsReaderTest, AColumnOfSeveralStringsARowKeepsEachRowsOwnStrings) {
  struct StringCase {
    std::string tform;
    std::vector<std::string> extra;
    std::vector<std::string> texts;
  };
  const std::string data = std::string("A\x20\0\0HD1 HIP1", 12) +
                           std::string("A\x30\0\0HD2 HIP2", 12) +
                           std::string("A\x40\0\0a\"\\\0x  y", 12);
  const StringCase cases[] = {
      {"8A4     ", {}, {"[\"HD1\",\"HIP1\"]", "[\"HD2\",\"HIP2\"]", "[\"a\\\"\\\\\",\"x  y\"]"}},
      {"8A      ",
       {"TDIM2   = '(4,2)'"},
       {"[\"HD1\",\"HIP1\"]", "[\"HD2\",\"HIP2\"]", "[\"a\\\"\\\\\",\"x  y\"]"}},
      {"8A      ",
       {"TDIM2   = '(2,2,2)'"},
       {"[\"HD\",\"1\",\"HI\",\"P1\"]", "[\"HD\",\"2\",\"HI\",\"P2\"]",
        "[\"a\\\"\",\"\\\\\",\"x\",\" y\"]"}},
      {"8A      ", {}, {"HD1 HIP1", "HD2 HIP2", "a\"\\"}},
  };
  for (const auto& c : cases) {
    const auto path = folder_ / "strings.fits";
    std::filesystem::remove(path);
    auto cards = TableCards(c.tform, 12, c.extra);
    cards[4] = "NAXIS2  =                    3";
    test::WriteRawFits(path, cards, data);
    std::vector<FitsColumnInfo> info;
    const CollectedTable table = Read(path, {}, &info);
    ASSERT_EQ(table.rows.size(), 3u) << c.tform << table.fault;
    EXPECT_EQ(table.Column(0), (std::vector<std::string>{"10", "11", "12"}));
    EXPECT_EQ(table.Column(1), c.texts) << c.tform;
    // One string a row may hold a number, read as text; several hold none.
    EXPECT_EQ(info[1].not_a_number, c.texts[0].starts_with('[') ? "an array of strings" : "");
  }
}

// Names that cfitsio's own opening reads otherwise: each is the file it names.
TEST_F(FitsReaderTest, EveryNameMeansTheFileItNames) {
  const auto home = folder_ / "home";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(folder_ / "~");
  std::filesystem::create_directories(folder_ / "mem:");
  std::vector<std::string> names = {"~/x.fits",  " x.fits",  "-",     "x.fits[1]",
                                    "y.fits(2)", "z.fits+1", "stdin", "a b.fits"};
#ifndef _WIN32
  names.push_back("mem://x.fits");  // a colon is no file name's on Windows
#endif
  for (std::size_t k = 0; k < names.size(); ++k) {
    test::WriteFitsFixture(folder_ / names[k], 1,
                           {{"V", "1E", "", {}, std::vector<float>{static_cast<float>(k + 1)}}});
  }
  // Decoys where cfitsio would look instead: the home folder's x.fits, x.fits itself and a
  // gzip file beside a name that does not exist.
  test::WriteFitsFixture(home / "x.fits", 1, {{"V", "1E", "", {}, std::vector<float>{-1}}});
  test::WriteFitsFixture(folder_ / "x.fits", 1, {{"V", "1E", "", {}, std::vector<float>{-2}}});
  std::filesystem::copy_file(folder_ / "x.fits", folder_ / "gone.fits.gz");
  const auto old_folder = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
#ifndef _WIN32
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home ? old_home : "";
  setenv("HOME", home.c_str(), 1);
#endif
  for (std::size_t k = 0; k < names.size(); ++k) {
    const CollectedTable table = Read(names[k]);
    ASSERT_EQ(table.rows.size(), 1u) << "\"" << names[k] << "\": " << table.fault;
    EXPECT_EQ(table.Column(0)[0], std::to_string(k + 1)) << names[k];
  }
  const CollectedTable gone = Read("gone.fits");
  EXPECT_NE(gone.fault.find("cannot open gone.fits: "), std::string::npos) << gone.fault;
#ifndef _WIN32
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
#endif
  std::filesystem::current_path(old_folder);
}

}  // namespace
}  // namespace rimag::cli
