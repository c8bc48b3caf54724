#include "tables/csv_record_cut.h"

#include <algorithm>
#include <cstring>

namespace rimag::cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

const char* Find(std::string_view text, std::size_t from, std::size_t to, char c) {
  return static_cast<const char*>(std::memchr(text.data() + from, c, to - from));
}

}  // namespace

// Most text holds no quote and no CR: there any LF ends a record, or the skip after a fault,
// whatever came before it on its line. Jumps to the first LF that makes a long enough piece.
bool CsvRecordCut::FastForward(std::string_view text, std::size_t min_length) {
  if (state_ == State::kQuoted || state_ == State::kQuoteInQuoted || after_cr_) return false;
  const std::size_t from = std::max(scanned_, min_length > 0 ? min_length - 1 : 0);
  if (from >= text.size()) return false;
  const char* lf = Find(text, from, text.size(), '\n');
  if (lf == nullptr) return false;
  const auto end = static_cast<std::size_t>(lf - text.data()) + 1;
  if ((quotes_ && Find(text, scanned_, end, '"') != nullptr) ||
      Find(text, scanned_, end, '\r') != nullptr) {
    return false;
  }
  line_ends_ += static_cast<long>(std::count(text.data() + scanned_, text.data() + end, '\n'));
  scanned_ = end;
  record_start_ = end;
  state_ = State::kCellStart;
  return true;
}

std::size_t CsvRecordCut::Next(std::string_view text, std::size_t min_length, bool at_end) {
  if (lost_) return 0;
  if (!head_checked_) {
    if (text.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(text) && !at_end) {
      return 0;
    }
    head_checked_ = true;
    if (text.starts_with(kByteOrderMark)) scanned_ = record_start_ = kByteOrderMark.size();
  }
  if (FastForward(text, min_length)) return scanned_;
  while (scanned_ < text.size()) {
    if (scanned_ - record_start_ > kMaxFollowedRecordBytes) {
      lost_ = true;
      return 0;
    }
    const char c = text[scanned_];
    const bool line_end = c == '\n' || c == '\r';
    if (c == '\n' && after_cr_) {
      // The LF of a CRLF: the line end was counted at the CR.
      after_cr_ = false;
      ++scanned_;
      if (state_ == State::kCellStart && scanned_ - 1 == record_start_) {
        record_start_ = scanned_;  // the CR ended a record; the cut comes after the LF
        if (scanned_ >= min_length) return scanned_;
      }
      continue;
    }
    if (c == '\r' && scanned_ + 1 == text.size() && !at_end && state_ != State::kQuoted) {
      return 0;  // whether an LF follows decides where the line end stops
    }
    after_cr_ = c == '\r';
    if (line_end) ++line_ends_;
    ++scanned_;
    bool record_ends = false;
    switch (state_) {
      case State::kCellStart:
        if (quotes_ && c == '"') {
          state_ = State::kQuoted;
        } else if (line_end) {
          record_ends = true;
        } else if (c != delimiter_) {
          state_ = State::kUnquoted;
        }
        break;
      case State::kUnquoted:
        if (quotes_ && c == '"') {
          state_ = State::kSkipping;  // a quote inside an unquoted cell: a fault
        } else if (line_end) {
          record_ends = true;
        } else if (c == delimiter_) {
          state_ = State::kCellStart;
        }
        break;
      case State::kQuoted:
        if (c == '"') state_ = State::kQuoteInQuoted;
        break;
      case State::kQuoteInQuoted:
        if (c == '"') {
          state_ = State::kQuoted;  // a doubled quote
        } else if (line_end) {
          record_ends = true;
        } else if (c == delimiter_) {
          state_ = State::kCellStart;
        } else {
          state_ = State::kSkipping;  // text after the closing quote: a fault
        }
        break;
      case State::kSkipping:
        record_ends = line_end;
        break;
    }
    if (!record_ends) continue;
    state_ = State::kCellStart;
    if (c == '\r' && scanned_ < text.size() && text[scanned_] == '\n') {
      record_start_ = scanned_;  // the LF is taken with it, just above
      continue;
    }
    record_start_ = scanned_;
    if (scanned_ >= min_length) return scanned_;
  }
  return 0;
}

long CsvRecordCut::Cut(std::size_t length) {
  const long line_ends = line_ends_;
  scanned_ -= length;
  record_start_ -= length;
  line_ends_ = 0;
  return line_ends;
}

}  // namespace rimag::cli
