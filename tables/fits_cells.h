// One column of a FITS table as the reader (fits_reader.h) reads it: how cfitsio reads its
// values into buffers of a range of rows, and how each row's value becomes a cell's text. For
// the reader only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/binary_number_text.h"
#include "tables/table_source.h"

namespace rimag::cli {

// How one column is read and turned into text: everything but its values.
struct FitsCellFormat {
  enum class Kind {
    kInteger,
    kFloat,
    kDouble,
    kLogical,
    kString,
    kComplex,
    kDoubleComplex,
    kAsciiNumber,  // a number of an ASCII table: its text, read as it is written
    kNone
  };
  Kind kind = Kind::kNone;
  int read_type = 0;        // cfitsio's type code to read the column with
  std::size_t element = 0;  // bytes of one element in the buffer
  std::size_t offset = 0;   // where the column's bytes start in a stored row
  std::size_t stored = 0;   // and how many they are
  long repeat = 1;          // elements per row (1 for strings, read as one text each)
  long width = 0;           // a string column's bytes in a row
  long string_length = 0;   // and those of each of its strings (rAw, or TDIM's first axis)
  bool scaled = false;
  Decimal scale = Decimal::FromInteger(1);
  Decimal zero;
  std::optional<std::int64_t> null;  // TNULLn
  std::string null_text;             // an ASCII table's TNULLn: the text of a null field
  int implied_decimals = 0;          // d of an ASCII table's Fw.d, Ew.d, Dw.d
};

// One column with the values of a range of rows read into its buffers.
struct FitsCellColumn : FitsCellFormat {
  std::vector<unsigned char> buffer;
  std::vector<char> strings;  // a string column's bytes, `width` per row, as stored
  std::vector<char> nulls;    // for logicals

  // Puts the column's bytes of one stored row (big-endian, as FITS keeps them) where a read of
  // one row by cfitsio puts them: the first row of the buffers.
  void FromStored(const unsigned char* row);
  // Row `row` (0-based within the range read) as a cell.
  void Cell(long row, TableCell& cell) const;
  // Rows first .. first + count - 1 of the range read, as a column of their own whose row 0 is
  // `first`: the values of those rows only, for their cells to be made elsewhere.
  FitsCellColumn Rows(long first, long count) const;

 private:
  // One element's text, or false for a null.
  bool ElementText(const unsigned char* p, std::string& out) const;
  void AppendFloating(const std::string& text, std::string& out) const;
  // A row's strings: one string as its text; several (rAw with r > w, or a TDIM of two axes or
  // more) as a JSON array of their texts, ["HD 1","HIP 1"]. A string ends at its first NUL,
  // trailing blanks dropped, as cfitsio reads it.
  void StringCell(const char* bytes, std::string& out) const;
  static void AppendJsonCharacter(char c, std::string& out);
  // A number of an ASCII table, as a CSV cell is read: the field's text without its blanks, so
  // that the digits in the file are the digits used. Blank, or TNULLn's text, is null; FORTRAN's
  // exponent letter D is written E ("1.5D2" is "1.5E2"); a field without a full stop has the
  // last d of its digits after an implied one (F5.2 "  146" is "1.46"), as cfitsio reads it;
  // TSCALn and TZEROn are applied exactly. A text that is no number is handed on as it stands,
  // for the caller to refuse as a CSV cell's.
  void AsciiNumberCell(std::string_view field, TableCell& cell) const;
  // `number` (its exponent, if any, at `exponent`) with a full stop `decimals` digits from the
  // end of its digits: "146" and 2 give "1.46", "-5E3" and 2 give "-0.05E3".
  static std::string WithImpliedPoint(const std::string& number, std::size_t exponent,
                                      int decimals);
};

}  // namespace rimag::cli
