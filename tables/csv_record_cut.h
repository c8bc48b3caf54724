// Where a CSV stream may be cut so that each piece starts between two records, for a run that
// reads the pieces on several threads: each piece then reads, with a fresh CsvReader started on
// its first line, as the whole stream read by one reader would.
//
// It follows CsvReader's own rules: a record ends only at a line end outside quotes; a quote in
// an unquoted cell, or text after a closing quote, is a fault after which the reader skips to
// the next line end whatever it holds; a CR and the LF after it are one line end, so a piece
// never ends between them. What it cannot follow is a record longer than kMaxFollowedRecordBytes,
// where the reader's length limits may end a quoted cell at a line end inside it: from there on
// it finds no more cuts (lost()), and the rest must be read in order by one reader.
#pragma once

#include <cstddef>
#include <string_view>

#include "tables/record_cut.h"

namespace rimag::cli {

// The longest record followed. Below the reader's limits (1 MiB a cell, 2 MiB a record, 65536
// cells, which take 64 KiB of delimiters at least), so that no limit is reached in a record
// whose end is known.
inline constexpr std::size_t kMaxFollowedRecordBytes = std::size_t{64} << 10;

class CsvRecordCut final : public RecordCut {
 public:
  // `delimiter` separates cells (ECSV may give a space); `quotes` false for a format without
  // quoting, whose records end at every line end.
  explicit CsvRecordCut(char delimiter = ',', bool quotes = true)
      : delimiter_(delimiter), quotes_(quotes) {}

  // `text` is the stream from the last cut on; each call gives it again with more bytes after
  // it. Gives the length of the first piece at least `min_length` long that ends between
  // records, or 0 when none is known yet (when `at_end`, the stream ends after `text`: a CR at
  // its end is a whole line end). The stream's first bytes may be a UTF-8 byte-order mark,
  // which the reader drops.
  [[nodiscard]] std::size_t Next(std::string_view text, std::size_t min_length,
                                 bool at_end) override;

  // The piece of `length` bytes that Next gave is cut off: `text` starts after it from now on.
  // Gives the line ends the piece holds (a CR and the LF after it being one).
  long Cut(std::size_t length) override;

  // A record too long to follow was met: no more cuts are found.
  bool lost() const override { return lost_; }

 private:
  enum class State { kCellStart, kUnquoted, kQuoted, kQuoteInQuoted, kSkipping };

  [[nodiscard]] bool FastForward(std::string_view text, std::size_t min_length);

  char delimiter_;
  bool quotes_;
  State state_ = State::kCellStart;
  std::size_t scanned_ = 0;       // the bytes of text read so far
  std::size_t record_start_ = 0;  // where the record being read starts in text
  long line_ends_ = 0;            // in the bytes read so far
  bool after_cr_ = false;         // the last byte read was a CR
  bool head_checked_ = false;     // the byte-order mark at the stream's start is looked for
  bool lost_ = false;
};

}  // namespace rimag::cli
