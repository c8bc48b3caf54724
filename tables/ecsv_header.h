// Reads the header of an ECSV file: the subset of YAML that astropy writes, and no more. The
// columns' names, units, datatypes and UCDs (a column's meta: {ucd: ...}) and the delimiter
// are kept; other keys are read and passed over. What this subset does not hold (anchors,
// multi-line scalars, a key with no value where a value is needed) is refused with the line.
#pragma once

#include <string>
#include <cstddef>
#include <string_view>
#include <vector>

#include "tables/table_source.h"

namespace rimag::cli {

struct EcsvHeader {
  std::vector<TableColumn> columns;
  char delimiter = ' ';
};

// `lines` are the header's lines with their "# " taken off, the first ("%ECSV 1.0") left out;
// `first_line` is the file's line of lines[0]. False with `error` ("line 4: ...") when the
// header is not one this reader can read.
bool ParseEcsvHeader(const std::vector<std::string>& lines, long first_line, EcsvHeader& header,
                     std::string& error);

}  // namespace rimag::cli

namespace rimag::cli {

// Takes an ECSV file's bytes up to the end of its header, the lines that start with '#'; the
// bytes after it are the table, as CSV. At most kMaxEcsvHeaderBytes are held.
inline constexpr std::size_t kMaxEcsvHeaderBytes = std::size_t{1} << 22;

class EcsvPreamble {
 public:
  // How many of `bytes` belong to the header; once done(), the rest are the table's.
  std::size_t Take(std::string_view bytes);
  bool done() const { return done_; }
  // The header read, or false with `error`. Only once done(), or at the end of the input.
  bool Parse(EcsvHeader& header, std::string& error) const;
  // The line of the first byte after the header.
  long next_line() const { return static_cast<long>(lines_.size()) + 1; }

 private:
  std::string line_;  // the line being read
  std::vector<std::string> lines_;
  std::size_t held_ = 0;
  bool at_line_start_ = true;
  bool done_ = false;
  bool too_long_ = false;
};

}  // namespace rimag::cli
