// What the FITS reader and writer both know of a table: a column's keywords beyond its
// TableColumn, and how many rows go through cfitsio at a time.
#pragma once

#include <string>

namespace rimag::cli {

// The rows of one range are at most this many, whatever cfitsio proposes.
inline constexpr long kMaxRowsPerRange = 10000;

struct FitsColumnInfo {
  std::string tscal;  // TSCALn as written ("0.001"), "" when absent
  std::string tzero;  // TZEROn as written, "" when absent
  std::string tnull;  // TNULLn as written, "" when absent; an ASCII table's as its text
  // Why a cell of this column is not one number: "an array of strings", "a logical", "complex",
  // "an array of 3 elements", "a bit field", "a variable-length array"; "" for a scalar number.
  std::string not_a_number;
  bool ascii_table = false;  // a column of an ASCII table, whose TFORMn is Aw, Iw, Fw.d...
};

}  // namespace rimag::cli
