#pragma once

// The shape every catalogue reader gives its table in, whatever the file's format: the columns as
// the format describes them, then the rows as text cells, pushed one at a time so that no reader
// holds more than a row.

#include <cstddef>
#include <functional>
#include <string>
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

// A fault that ends a table: what is wrong, and where: the row (1-based, or the line in a text
// format; 0 where it concerns no row) and the column's name, when it concerns one column.
struct TableFault {
  std::string message;
  long position = 0;
  std::string column = {};
};

// Push interface used by every reader: the header once, then each row with its position (1-based
// row number, or line for text formats); a fault ends the table, the rows before it kept.
struct TableHandlers {
  std::function<void(const std::vector<TableColumn>&)> on_header;
  std::function<void(const std::vector<TableCell>&, long position)> on_row;
  std::function<void(const TableFault& fault)> on_fault;
};

}  // namespace rimag::cli
