/*
 * Tells a catalogue's format from its first bytes, then from its name's ending, and falls back to
 * CSV. Two constant tables hold the spellings, one of format names and one of endings, and the
 * lookups walk them in order and take the first match. Nothing is kept between calls.
 */
#include "tables/table_format.h"

#include <array>
#include <string>
#include <utility>

namespace rimag::cli {

namespace {

constexpr std::array<std::pair<std::string_view, TableFormat>, 5> kNames{{
    {"csv", TableFormat::kCsv},
    {"tsv", TableFormat::kTsv},
    {"ecsv", TableFormat::kEcsv},
    {"votable", TableFormat::kVotable},
    {"fits", TableFormat::kFits},
}};

// The dot belongs to each ending: without it "stars.ecsv" would also end in "csv", which stands
// first. Endings are written in lower case because the name is lowered before it is compared.
constexpr std::array<std::pair<std::string_view, TableFormat>, 10> kEndings{{
    {".csv", TableFormat::kCsv},
    {".tsv", TableFormat::kTsv},
    {".tab", TableFormat::kTsv},
    {".ecsv", TableFormat::kEcsv},
    {".vot", TableFormat::kVotable},
    {".votable", TableFormat::kVotable},
    {".xml", TableFormat::kVotable},
    {".fits", TableFormat::kFits},
    {".fit", TableFormat::kFits},
    {".fts", TableFormat::kFits},
}};

// Changes ASCII letters only, whatever the locale, and keeps the length.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::optional<TableFormat> TableFormatNamed(std::string_view name) {
  for (const auto& [text, format] : kNames) {
    if (text == name) return format;
  }
  return std::nullopt;
}

std::string_view TableFormatName(TableFormat format) {
  for (const auto& [text, named] : kNames) {
    if (named == format) return text;
  }
  // Reached only by a value that kNames does not list.
  return "csv";
}

bool IsGzip(std::string_view head) {
  return head.size() >= 2 && head[0] == '\x1f' && head[1] == '\x8b';
}

TableFormat DetectTableFormat(std::string_view head, std::string_view file_name) {
  // Tested on the untouched head, before a byte order mark or blanks are skipped: a FITS file has
  // to start with this card at byte 0.
  if (head.starts_with("SIMPLE  =")) return TableFormat::kFits;
  std::string_view text = head;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty() &&
         (text[0] == ' ' || text[0] == '\t' || text[0] == '\r' || text[0] == '\n')) {
    text.remove_prefix(1);
  }
  if (text.starts_with("<?xml") || text.starts_with("<VOTABLE")) return TableFormat::kVotable;
  if (text.starts_with("# %ECSV")) return TableFormat::kEcsv;
  std::string_view name = file_name;
  // The lowered copy only answers the question; the cut is made on the caller's own bytes, so
  // "M31.csv.GZ" goes on as "M31.csv".
  if (Lower(name).ends_with(".gz")) name.remove_suffix(3);
  return TableFormatOfName(name).value_or(TableFormat::kCsv);
}

std::optional<TableFormat> TableFormatOfName(std::string_view file_name) {
  const std::string name = Lower(file_name);
  for (const auto& [ending, format] : kEndings) {
    if (name.ends_with(ending)) return format;
  }
  return std::nullopt;
}

}  // namespace rimag::cli
