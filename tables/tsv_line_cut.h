// Where a TSV stream may be cut, after its header is read, for TsvReader: every line of TSV is
// a record (no cell goes on over a line end), and a line ends at an LF only (a CR before it is
// part of that line end, a CR anywhere else part of a cell), so a piece may end after any LF.
//
// A line longer than the reader's limit is a fault that ends the table. The cutter holds no
// more of it than the limit and one byte: the piece that holds them is handed on whole, and its
// reader reports the fault, as the reader of the whole stream would.
#pragma once

#include <cstddef>
#include <string_view>

#include "tables/record_cut.h"

namespace rimag::cli {

class TsvLineCut final : public RecordCut {
 public:
  [[nodiscard]] std::size_t Next(std::string_view text, std::size_t min_length,
                                 bool at_end) override;
  long Cut(std::size_t length) override;
  bool lost() const override { return false; }

 private:
  std::size_t scanned_ = 0;     // the bytes of text looked at so far
  std::size_t line_start_ = 0;  // where the line being read starts in text
  long line_ends_ = 0;          // in the bytes looked at so far
};

}  // namespace rimag::cli
