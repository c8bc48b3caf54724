// Where a text table's stream may be cut so that each piece starts between two records, for a
// run that reads the pieces on several threads: each piece then reads, with a fresh reader
// started on its first line, as the whole stream read by one reader would. One cutter for each
// text format, following its reader's rules.
#pragma once

#include <cstddef>
#include <string_view>

namespace rimag::cli {

class RecordCut {
 public:
  virtual ~RecordCut() = default;

  // `text` is the stream from the last cut on; each call gives it again with more bytes after
  // it. Gives the length of the first piece at least `min_length` long that ends between
  // records, or 0 when none is known yet (when `at_end`, the stream ends after `text`).
  [[nodiscard]] virtual std::size_t Next(std::string_view text, std::size_t min_length,
                                         bool at_end) = 0;

  // The piece of `length` bytes that Next gave is cut off: `text` starts after it from now on.
  // Gives the line ends the piece holds, as the reader counts them.
  virtual long Cut(std::size_t length) = 0;

  // A record the cutter cannot follow was met: no more cuts are found, and the rest must be
  // read in order by one reader.
  virtual bool lost() const = 0;
};

}  // namespace rimag::cli
