/*
 * Tells a CSV's dialect from its first bytes, then converts numbers and quotes cells to match it.
 * Detection is asked again with a longer head while it gives nullopt. The writing functions keep
 * no state: they append to the caller's string, and the caller passes the delimiter and chooses
 * when to convert a decimal mark.
 */
#include "tables/csv_dialect.h"

#include <algorithm>

namespace rimag::cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

void AppendQuotedCell(std::string& out, std::string_view cell) {
  out += '"';
  for (const char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

bool NeedsQuotes(std::string_view cell, char delimiter) {
  return cell.find_first_of("\"\r\n") != std::string_view::npos ||
         cell.find(delimiter) != std::string_view::npos;
}

}  // namespace

std::optional<CsvDialect> DetectCsvDialect(std::string_view head, bool at_end) {
  CsvDialect dialect;
  if (head.starts_with(kByteOrderMark)) {
    dialect.byte_order_mark = true;
    head.remove_prefix(kByteOrderMark.size());
  } else if (!at_end && kByteOrderMark.starts_with(head)) {
    // An empty head lands here too, since the mark starts with it.
    return std::nullopt;  // a mark still coming, or not
  }
  bool quoted = false;
  bool semicolon = false;
  bool comma = false;
  std::size_t at = 0;
  for (; at < head.size(); ++at) {
    const char c = head[at];
    if (c == '"') {
      // A doubled quote inside a quoted cell flips this twice, so the state after it is right
      // without looking ahead.
      quoted = !quoted;
    } else if (!quoted && (c == '\n' || c == '\r')) {
      break;
    } else if (!quoted && c == ';') {
      semicolon = true;
    } else if (!quoted && c == ',') {
      comma = true;
    }
  }
  if (at == head.size() && !at_end && head.size() < kDialectHeadBytes) return std::nullopt;
  if (at < head.size() && head[at] == '\r') {
    // Answering now could take a CRLF cut between two chunks for a lone CR.
    if (at + 1 == head.size() && !at_end) return std::nullopt;  // is an LF next?
    dialect.line_end = at + 1 < head.size() && head[at + 1] == '\n' ? LineEnd::kCrLf : LineEnd::kCr;
  }
  if (semicolon && !comma) {
    dialect.delimiter = ';';
    dialect.decimal_comma = true;
  }
  return dialect;
}

std::string_view WithDecimalPoint(std::string_view text, std::string& storage) {
  const std::size_t comma = text.find(',');
  // "1,234,567" and "1,234.5" stay as they are: their commas may group digits.
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos ||
      text.find('.') != std::string_view::npos) {
    return text;
  }
  storage.assign(text);
  storage[comma] = '.';
  // The view points into `storage`, so it holds only until that string changes.
  return storage;
}

std::string WithDecimalComma(std::string_view text) {
  std::string written(text);
  std::replace(written.begin(), written.end(), '.', ',');
  return written;
}

void AppendDialectCell(std::string& out, std::string_view cell, char delimiter) {
  // With ';' as delimiter, 9,10 goes out bare; with ',' it is quoted.
  if (NeedsQuotes(cell, delimiter)) {
    AppendQuotedCell(out, cell);
  } else {
    out.append(cell);
  }
}

void AppendDialectHeaderCell(std::string& out, std::string_view cell, char delimiter) {
  if (NeedsQuotes(cell, delimiter) || cell.find(',') != std::string_view::npos) {
    AppendQuotedCell(out, cell);
  } else {
    out.append(cell);
  }
}

}  // namespace rimag::cli
