// Writes small FITS binary tables for the reader's tests through cfitsio, with the raw values
// and keywords given exactly (no scaling applied on the way in).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace rimag::cli::test {

using FitsValues = std::variant<std::vector<std::int64_t>, std::vector<float>, std::vector<double>,
                                std::vector<std::string>,
                                std::vector<char>>;  // char: logicals, 'T', 'F' or 0

struct FitsFixtureColumn {
  std::string name;
  std::string tform;
  std::string unit;
  std::vector<std::string>
      cards;          // header cards with "#" for the column's number: "TSCAL# = 0.001"
  FitsValues values;  // for arrays, all elements of all rows in order
};

// A table of `rows` rows in a new file at `path` (one more HDU after the ones already there
// when `append`). Fails the test on any cfitsio error.
void WriteFitsFixture(const std::filesystem::path& path, long rows,
                      const std::vector<FitsFixtureColumn>& columns, bool append = false);

struct FitsAsciiFixtureColumn {
  std::string name;
  std::string tform;                // Aw, Iw, Fw.d, Ew.d, Dw.d
  std::vector<std::string> cards;   // as FitsFixtureColumn's: "TNULL# = '***'"
  std::vector<std::string> fields;  // each row's text, as the file holds it
};

// An ASCII table (XTENSION = 'TABLE') of the columns' fields, one row each, in a new file at
// `path` (one more HDU when `append`); cfitsio lays the columns out, and each field is
// written as given, numbers padded with blanks on the left and text on the right.
void WriteAsciiFitsFixture(const std::filesystem::path& path,
                           const std::vector<FitsAsciiFixtureColumn>& columns, bool append = false);

// A file of a primary header with no data, then one extension of the given header cards (END is
// added, each card padded to 80 characters) and data bytes, both padded to whole 2880-byte
// blocks; the cards as given, for headers that cfitsio would not write.
void WriteRawFits(const std::filesystem::path& path, const std::vector<std::string>& cards,
                  const std::string& data);

}  // namespace rimag::cli::test
