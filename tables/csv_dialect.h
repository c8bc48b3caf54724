// The CSV that spreadsheets write in the locale they run in: Excel in most of Europe saves
// cells separated by ';' with a decimal comma (9,10), a UTF-8 byte-order mark and CRLF line
// ends. A run reads such a file by its header line and writes its output in the same form, so
// that it opens back in the same spreadsheet.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rimag::cli {

// How the lines of a text end: LF (Unix), CR LF (Windows, and spreadsheets on any system) or
// CR alone (the CSV of spreadsheets on the Macintosh before OS X).
enum class LineEnd { kLf, kCrLf, kCr };

struct CsvDialect {
  char delimiter = ',';
  bool decimal_comma = false;    // numbers are written 9,10
  bool byte_order_mark = false;  // the text starts with UTF-8's
  LineEnd line_end = LineEnd::kLf;

  // RFC 4180's plain form as this program writes it: commas, LF, no byte-order mark.
  bool plain() const {
    return delimiter == ',' && !decimal_comma && !byte_order_mark && line_end == LineEnd::kLf;
  }
  std::string_view line_end_text() const {
    return line_end == LineEnd::kCrLf ? "\r\n" : line_end == LineEnd::kCr ? "\r" : "\n";
  }
};

// The header line is looked for in at most this many bytes; past them the dialect is told
// from what they hold.
inline constexpr std::size_t kDialectHeadBytes = std::size_t{1} << 20;

// The dialect of a CSV whose first bytes are `head`: told by its header line, which is
// ';'-separated (with a decimal comma) when it holds a ';' outside quotes and no ','; a
// byte-order mark, and the line end after the header (LF when the header has none). nullopt while
// the header line's end is not in `head` yet, unless `at_end` (or `head` holds kDialectHeadBytes).
std::optional<CsvDialect> DetectCsvDialect(std::string_view head, bool at_end);

// A number written with a decimal comma ("9,10", " -0,5") as the calculation reads it, with a
// decimal point; any other text (no comma, or a point already, or more than one comma) as it is.
// `storage` holds the text given back when it differs.
std::string_view WithDecimalPoint(std::string_view text, std::string& storage);

// A number's text (a result) with its decimal point written as a comma.
std::string WithDecimalComma(std::string_view text);

// A cell in `delimiter`-separated CSV: quoted, its quotes doubled, when it holds the delimiter,
// a quote or a line end, as CsvBuffer quotes a cell of plain CSV.
void AppendDialectCell(std::string& out, std::string_view cell, char delimiter);

// A cell of the header line: as AppendDialectCell, and quoted too when it holds a comma and the
// delimiter is another, since a comma outside quotes in the header line would make the text
// read back as comma-separated (see DetectCsvDialect).
void AppendDialectHeaderCell(std::string& out, std::string_view cell, char delimiter);

}  // namespace rimag::cli
