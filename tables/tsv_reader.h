// Reads tab-separated text, VizieR's ASCII form included: lines that start with '#' and blank
// lines are skipped wherever they stand; the first other line gives the column names; a units
// line followed by a line of dashes, or a line of dashes alone, after it is taken as such and
// skipped. A cell quoted whole ("a ""b""") is unquoted, as astropy writes a cell with quotes;
// nothing else is changed. LF or CRLF line ends.
//
// VizieR's "#Column NAME (F5.2) ..." lines before the names type the columns: F, E and D are
// float64, I int64, A text. A typed number's cells have their padding blanks trimmed, and an
// empty one is null.
//
// Memory: one line, at most kMaxTsvLineBytes; a longer line ends the table with a fault.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/table_source.h"

namespace rimag::cli {

inline constexpr std::size_t kMaxTsvLineBytes = std::size_t{2} << 20;
inline constexpr std::size_t kMaxTsvCells = 65536;

class TsvReader {
 public:
  explicit TsvReader(TableHandlers handlers);

  // Any chunking of the input gives the same rows.
  void Feed(std::string_view bytes);
  // Ends the input: the last line, and the names held when no data line came.
  void Finish();

  // Whether each of the header's columns is a typed number, once the header is handed on.
  const std::vector<bool>& numeric_columns() const { return numeric_; }
  // Before the first Feed, for a piece of the stream after the header that another reader has
  // read: the columns typed as `numeric_columns` gave there, the first byte on `first_line`.
  void StartAfterHeader(std::vector<bool> numeric_columns, long first_line);

 private:
  void OnLine(std::string_view line);
  void SplitCells(std::string_view line);
  bool Cut(std::string_view line);
  void HandOnHeader();
  // The names and the line held after them, when no line comes to tell what they are.
  void HandOnHeld();
  void HandOnRow(const std::vector<std::string>& texts, long line);
  // A "#Column" line's name and type noted for the header.
  void NoteColumnFormat(std::string_view line);
  void Fault(const std::string& message, long line);

  TableHandlers handlers_;
  std::string partial_;  // the line being read, up to its end
  long line_ = 0;        // the number of the line last handed to OnLine
  bool failed_ = false;
  // Before the first data row: the names, then up to two lines that may be units and dashes.
  int held_ = 0;
  std::vector<std::string> names_;
  std::vector<std::string> second_;
  long second_line_ = 0;
  bool header_done_ = false;
  std::vector<std::string> texts_;
  std::vector<TableCell> cells_;
  // From "#Column" lines: each named column's datatype, in order; then, by the header's
  // columns, whether each is a number.
  struct DeclaredColumn {
    std::string name;
    std::string datatype;
    std::size_t text_width = 0;  // of a text format "(A12)"
  };
  std::vector<DeclaredColumn> declared_types_;
  std::vector<bool> numeric_;
};

}  // namespace rimag::cli
