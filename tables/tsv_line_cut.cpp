#include "tables/tsv_line_cut.h"

#include <algorithm>
#include <cstring>

#include "tables/tsv_reader.h"

namespace rimag::cli {

std::size_t TsvLineCut::Next(std::string_view text, std::size_t min_length, bool /*at_end*/) {
  while (scanned_ < text.size()) {
    const auto* lf =
        static_cast<const char*>(std::memchr(text.data() + scanned_, '\n', text.size() - scanned_));
    if (lf == nullptr) {
      scanned_ = text.size();
      break;
    }
    ++line_ends_;
    scanned_ = static_cast<std::size_t>(lf - text.data()) + 1;
    line_start_ = scanned_;
    if (scanned_ >= min_length) return scanned_;
  }
  // A line past the reader's limit (its LF not counted): handed on as it is, for its fault.
  if (text.size() - line_start_ > kMaxTsvLineBytes) return text.size();
  return 0;
}

long TsvLineCut::Cut(std::size_t length) {
  const long line_ends = line_ends_;
  scanned_ -= std::min(scanned_, length);
  line_start_ -= std::min(line_start_, length);
  line_ends_ = 0;
  return line_ends;
}

}  // namespace rimag::cli
