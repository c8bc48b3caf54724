#pragma once

// The shape every catalogue reader gives its table in, whatever the file's format: the columns as
// the format describes them, then the rows as text cells, pushed one at a time so that no reader
// holds more than a row. CSV and ECSV's table, TSV, VOTable and FITS all come so.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rimag::cli {

// One column of a catalogue as the format describes it.
struct TableColumn {
  std::string name;      // as the file gives it
  std::string unit;      // "" when none
  std::string ucd;       // "" when none
  std::string datatype;  // the format's own type ("float", "double", "short", FITS TFORM like "1E",
                         // ECSV "float32"); "" for untyped text
  // A text column's most characters as a text format declares them (VizieR's TSV "(A12)"), 0
  // when it declares none.
  std::size_t text_width = 0;
};

// One cell: its text (a number from a binary format as its shortest text in its own precision, so
// a float32 9.1f is "9.1"; scaled integers raw*TSCAL+TZERO computed exactly through decimal text),
// or null.
struct TableCell {
  std::string text;
  bool is_null = false;
};

// TableFault::cell for a fault that lies in no one cell: a record too long as a whole, say.
inline constexpr std::size_t kWholeRecord = static_cast<std::size_t>(-1);

// A fault: what is wrong, and where: the row (1-based, or the line in a text format; 0 where it
// concerns no row) and the column's name, when it concerns one column.
struct TableFault {
  std::string message;
  long position = 0;
  std::string column = {};
  // For a record of a text format that could not be read as cells (CSV's), which the reader
  // names by its place in the record, not by a column: the 0-based cell in which the fault lies
  // (kWholeRecord for none), and the line on which it was found, past `position` when a quoted
  // cell ran on over line ends (0 when not told).
  std::size_t cell = kWholeRecord;
  long found_on_line = 0;
  // What kind of fault it is, for faults counted by kind: a name that lives as long as the
  // program ("" when the reader gives none).
  std::string_view kind = {};
  // The fault lies in the line that names the columns, before any row.
  bool in_header = false;
};

// Push interface used by every reader: the header once, then each row with its position (1-based
// row number, or line for text formats). A fault given to on_fault ends the table, the rows
// before it kept; one given to on_bad_row is a row that could not be read, after which the table
// goes on (the CSV reader's bad records; every other reader's faults end the table).
// Rows `first` .. `first + count - 1` (positions as on_row gives them) whose cells are made later,
// row by row, by `fill(k, cells)` for the k-th of them (0-based): on any thread, while the
// reader goes on, from a copy of what the reader read that the range holds itself. A binary
// table reads its values fast and spends most of its time making their texts; handed on so,
// that time is spent on the threads that compute the rows.
struct RowRange {
  long first = 1;
  long count = 0;
  std::function<void(long k, std::vector<TableCell>& cells)> fill;
};

struct TableHandlers {
  std::function<void(const std::vector<TableColumn>&)> on_header;
  std::function<void(const std::vector<TableCell>&, long position)> on_row;
  std::function<void(const TableFault& fault)> on_fault;
  std::function<void(const TableFault& fault)> on_bad_row = {};
  // Where it is set, a reader that can may hand on ranges of rows through it instead of each row
  // through on_row (the FITS reader's binary and ASCII tables); the rows come in order either way.
  std::function<void(RowRange range)> on_row_range = {};
};

}  // namespace rimag::cli
