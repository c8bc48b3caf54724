// Writes a FITS binary table, row range by row range, from text cells (table_source.h).
//
// Each column is given as the reader describes one: TableColumn's name, unit and ucd become
// TTYPEn (in printable ASCII and distinct, fits_column_names.h), TUNITn and TUCDn, its datatype is
// the column's TFORMn, and FitsColumnInfo's keywords (TSCALn, TZEROn, TNULLn, as written) are
// written as they are. So a column read from FITS keeps its type, unit, UCD and scaling, and a
// result column is {name, "mag", ucd, "1D"}.
//
// Cells are read back into the column's type:
// - D and E: the number the text shows (nearest double, or nearest float32: the shortest text
//   of a float32 gives that float again); a null is NaN; a scaled one (seldom seen) is stored
//   as (value - TZEROn) / TSCALn in doubles;
// - B, I, J, K: raw = (value - TZEROn) / TSCALn, which must be a whole number in the type's
//   range, worked out exactly in decimal; a null is TNULLn, and a column without one cannot
//   hold a null;
// - L: T, F, true or false (any case); a null is the null byte;
// - A: the text, at most the column's width; a null is blank;
// - arrays and complex numbers (nE, C, M): the elements' texts separated by blanks.
// A cell that does not fit its column (text aside) ends the writing with a message naming the
// row, the column and the text. Bit fields (X) and variable-length arrays (P, Q) cannot be written.
//
// A text column is as wide as its TFORM says ("12A"); a longer text widens it, to the text's
// length or a quarter wider than it was, whichever is more (so that texts growing a character
// at a time do not move the table each time): cfitsio moves the rows already written, and
// their texts are written again, padded with blanks as every text is (cfitsio fills what it
// adds with zeros). cfitsio's range of rows is sized again for the wider rows.
//
// The table goes either into an empty file that the caller made and holds open for reading and
// writing (written in place from its start through the descriptor, fits_descriptor_driver.h;
// NAXIS2 is set when the file is finished), or into a file created at the path given, which must
// not exist yet, in a folder where no one else can put a file or a link (cfitsio creates it by
// name with fopen, which follows links). The writer never removes either. Messages name the
// file as the caller says. On Windows a path that the ANSI code page cannot hold is created
// under an ASCII name in its folder and renamed to its own by Finish (fits_path.h); that name is
// removed if Finish is not reached.
//
// Memory: one range of rows (cfitsio's fits_get_rowsize, at most kMaxRowsPerRange) in binary.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tables/fits_column_info.h"
#include "tables/table_source.h"

namespace rimag::cli {

class FitsCreation;
class FitsDescriptorName;

// The most columns a FITS table has: TFIELDS is at most 999.
inline constexpr std::size_t kFitsMostColumns = 999;

// Why a FITS table cannot have `count` columns, in a user's words; "" when it can.
std::string FitsColumnCountProblem(std::size_t count);

struct FitsOutputColumn {
  TableColumn column;       // datatype: the TFORM, "1D", "1E", "1J", "12A", ...
  FitsColumnInfo keywords;  // tscal, tzero and tnull as written; not_a_number is not read
  // TCOMMn, HEASARC's column description (a VOTable FIELD's DESCRIPTION), unless the column's
  // whole name takes that keyword.
  std::string description = {};
};

class FitsWriter {
 public:
  // Messages name the file `shown_name`, or `path` when it is empty.
  FitsWriter(std::string path, std::vector<FitsOutputColumn> columns, std::string shown_name = {});
  // Into the empty file open for reading and writing at `fd`, which stays open and the caller's.
  FitsWriter(int fd, std::vector<FitsOutputColumn> columns, std::string shown_name);
  ~FitsWriter();
  FitsWriter(const FitsWriter&) = delete;
  FitsWriter& operator=(const FitsWriter&) = delete;

  // Creates the file and writes the table's header. On failure returns false and sets `error`.
  [[nodiscard]] bool Open(std::string& error);
  // Takes one row, of as many cells as there are columns; writes a range when it is full.
  [[nodiscard]] bool WriteRow(const std::vector<TableCell>& cells, std::string& error);
  // Writes the last range and closes the file.
  [[nodiscard]] bool Finish(std::string& error);

  long rows_written() const { return rows_; }

 private:
  struct Column;
  struct File;
  [[nodiscard]] bool SizeTheRange(std::string& error);
  [[nodiscard]] bool Flush(std::string& error);
  // Makes the text column `k` wide enough for `length` characters, the rows before written
  // first; false with `error` when cfitsio cannot.
  [[nodiscard]] bool Widen(std::size_t k, std::size_t length, std::string& error);
  [[nodiscard]] bool PadWithBlanks(std::size_t k, std::string& error);

  std::string path_;
  int fd_ = -1;        // the caller's file, or -1 to create path_
  std::string shown_;  // how messages name the file
  std::vector<FitsOutputColumn> spec_;
  std::vector<Column> columns_;
  std::unique_ptr<FitsCreation> creation_;          // before file_: the file is closed first
  std::unique_ptr<FitsDescriptorName> descriptor_;  // likewise, for the caller's file
  std::unique_ptr<File> file_;
  long range_ = 0;     // rows per range
  long buffered_ = 0;  // rows taken since the last range was written
  long rows_ = 0;      // rows taken in all
};

}  // namespace rimag::cli
