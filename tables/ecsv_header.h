// Reads the header of an ECSV file, which is YAML: read with libyaml (yaml_tree.h), so that all
// astropy writes reads, block and flow styles, texts folded over lines, tags (!!omap,
// !astropy.units.Quantity), anchors and aliases. The columns' names, units, datatypes and UCDs
// (a column's meta: {ucd: ...}) and the delimiter are kept; other keys are read and passed
// over. A header that is not YAML, or that passes a limit below, is refused with the line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tables/table_source.h"

namespace rimag::cli {

// The most bytes of header held, the '#' that starts each line and its line end counted.
inline constexpr std::size_t kMaxEcsvHeaderBytes = std::size_t{1} << 22;
// The most levels of mappings and sequences within one another, block and flow style alike,
// the header's own mapping the first, an alias counted as the levels it stands for: far more
// than astropy writes, and few enough that the search of a column's meta for its UCD, which
// goes one call deeper for each, stays well within a program's stack.
inline constexpr int kMaxEcsvNesting = 256;
// The most values read from a header (each scalar, keys among them, mapping and sequence, some
// 110 bytes each when held; an alias as all the values it stands for): what a header of 4 MiB
// can hold of astropy's columns, where one of empty sequences ("[],[],...") would otherwise
// make a third of its bytes into values, and aliases of aliases ("billion laughs") a
// thousand million.
inline constexpr std::size_t kMaxEcsvValues = std::size_t{1} << 19;

struct EcsvHeader {
  std::vector<TableColumn> columns;
  char delimiter = ' ';
};

// `text` is the header's lines, each ended by a line feed (the last one may not be), with their
// "# " taken off and the first ("%ECSV 1.0") left out; `first_line` is the file's line of its
// first line. False with `error` ("line 4: ...") when the header is not one this reader can
// read.
[[nodiscard]] bool ParseEcsvHeader(std::string_view text, long first_line, EcsvHeader& header,
                                   std::string& error);

// Takes an ECSV file's bytes up to the end of its header, the lines that start with '#'; the
// bytes after it are the table, as CSV. At most kMaxEcsvHeaderBytes are taken, and held once:
// in one text, without the "# " of each line.
class EcsvPreamble {
 public:
  // How many of `bytes` belong to the header; once done(), the rest are the table's.
  [[nodiscard]] std::size_t Take(std::string_view bytes);
  bool done() const { return done_; }
  // The header read, or false with `error`. Only once done(), or at the end of the input.
  [[nodiscard]] bool Parse(EcsvHeader& header, std::string& error) const;
  // The line of the first byte after the header.
  long next_line() const { return lines_ + 1; }

 private:
  enum class At { kLineStart, kAfterHash, kInLine };
  void Hold(std::string_view bytes);

  std::string text_;  // the lines taken, without "# ", each ended by LF
  long lines_ = 0;    // the lines ended so far
  std::size_t taken_ = 0;
  At at_ = At::kLineStart;
  bool done_ = false;
  bool too_long_ = false;
};

}  // namespace rimag::cli
