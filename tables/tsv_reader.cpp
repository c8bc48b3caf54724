#include "tables/tsv_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

namespace rimag::cli {

namespace {

bool IsSkipped(std::string_view line) {
  return line.empty() || line.front() == '#' ||
         line.find_first_not_of(" \t") == std::string_view::npos;
}

// A line of dashes, as VizieR underlines its names: every cell dashes (or blank), some dash.
bool IsDashes(const std::vector<std::string>& cells) {
  bool dash = false;
  for (const std::string& cell : cells) {
    if (cell.find_first_not_of("- ") != std::string::npos) return false;
    dash |= cell.find('-') != std::string::npos;
  }
  return dash;
}

std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string_view TrimmedBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The datatype of a VizieR (Fortran-like) format: "F5.2", "E10.4" and "D" are float64, "I4"
// int64, "A12" and anything else text ("").
std::string_view DatatypeOfFormat(std::string_view format) {
  if (format.empty()) return {};
  switch (format.front()) {
    case 'F':
    case 'E':
    case 'D':
      return "float64";
    case 'I':
      return "int64";
    default:
      return {};
  }
}

// The characters of a text format, "A12": 12; 0 for any other format, or a width past
// kMaxTsvLineBytes (no cell is longer).
std::size_t TextWidthOfFormat(std::string_view format) {
  if (format.size() < 2 || format.front() != 'A') return 0;
  std::size_t width = 0;
  const auto [end, problem] =
      std::from_chars(format.data() + 1, format.data() + format.size(), width);
  if (problem != std::errc() || end != format.data() + format.size()) return 0;
  return width <= kMaxTsvLineBytes ? width : 0;
}

constexpr std::string_view kColumnLine = "#Column";

}  // namespace

void TsvReader::NoteColumnFormat(std::string_view line) {
  // "#Column\tVmag\t(F5.2)\t[-1.5/15] Magnitude", fields split by tabs or blanks.
  line.remove_prefix(kColumnLine.size());
  auto next_field = [&line] {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::string_view();
    line.remove_prefix(start);
    const auto end = std::min(line.find_first_of(" \t"), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
  };
  const std::string_view name = next_field();
  std::string_view format = next_field();
  if (name.empty() || format.size() < 3 || format.front() != '(' || format.back() != ')') return;
  format = format.substr(1, format.size() - 2);
  if (declared_types_.size() < kMaxTsvCells) {
    declared_types_.push_back(
        {std::string(name), std::string(DatatypeOfFormat(format)), TextWidthOfFormat(format)});
  }
}

TsvReader::TsvReader(TableHandlers handlers) : handlers_(std::move(handlers)) {}

void TsvReader::StartAfterHeader(std::vector<bool> numeric_columns, long first_line) {
  numeric_ = std::move(numeric_columns);
  header_done_ = true;
  held_ = 2;  // the names and what followed them are read: nothing is held
  line_ = first_line - 1;
}

void TsvReader::Fault(const std::string& message, long line) {
  HandOnHeld();  // the rows before a fault are kept
  failed_ = true;
  handlers_.on_fault({message, line});
}

void TsvReader::Feed(std::string_view bytes) {
  while (!bytes.empty() && !failed_) {
    const auto* lf = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
    const std::size_t length =
        lf != nullptr ? static_cast<std::size_t>(lf - bytes.data()) : bytes.size();
    if (partial_.size() + length > kMaxTsvLineBytes) {
      Fault("a line longer than 2 MiB (2097152 bytes)", line_ + 1);
      return;
    }
    if (lf == nullptr) {
      partial_.append(bytes);
      return;
    }
    if (partial_.empty()) {
      Cut(bytes.substr(0, length));
    } else {
      partial_.append(bytes.substr(0, length));
      Cut(partial_);
      partial_.clear();
    }
    bytes.remove_prefix(length + 1);
  }
}

bool TsvReader::Cut(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ++line_;
  OnLine(line);
  return !failed_;
}

void TsvReader::Finish() {
  if (failed_) return;
  if (!partial_.empty()) {
    std::string last = std::move(partial_);
    partial_.clear();
    Cut(last);
  }
  if (failed_) return;
  if (held_ == 0) {
    Fault("the input is empty: there is no line of column names", 0);
    return;
  }
  HandOnHeld();
}

void TsvReader::HandOnHeld() {
  if (header_done_ || held_ == 0) return;
  HandOnHeader();
  if (held_ == 2) HandOnRow(second_, second_line_);
}

namespace {

// The end of a cell quoted whole that starts at `at`: the place of its closing quote, which a
// tab or the line's end follows; npos when the cell is not quoted so.
std::size_t QuotedCellEnd(std::string_view line, std::size_t at) {
  if (at >= line.size() || line[at] != '"') return std::string_view::npos;
  for (std::size_t k = at + 1; k < line.size(); ++k) {
    if (line[k] != '"') continue;
    if (k + 1 < line.size() && line[k + 1] == '"') {
      ++k;  // a doubled quote
      continue;
    }
    return k + 1 == line.size() || line[k + 1] == '\t' ? k : std::string_view::npos;
  }
  return std::string_view::npos;
}

}  // namespace

void TsvReader::SplitCells(std::string_view line) {
  texts_.clear();
  std::size_t at = 0;
  while (true) {
    if (texts_.size() == kMaxTsvCells) {
      Fault("a line of more than 65536 cells", line_);
      return;
    }
    std::string& text = texts_.emplace_back();
    std::size_t end = QuotedCellEnd(line, at);
    if (end != std::string_view::npos) {
      for (std::size_t k = at + 1; k < end; ++k) {
        text += line[k];
        if (line[k] == '"') ++k;  // the second of a doubled quote
      }
      ++end;  // past the closing quote: at the tab or the line's end
    } else {
      end = std::min(line.find('\t', at), line.size());
      text.assign(line.substr(at, end - at));
    }
    if (end >= line.size()) return;
    at = end + 1;
  }
}

void TsvReader::HandOnHeader() {
  header_done_ = true;
  std::vector<TableColumn> columns(names_.size());
  numeric_.assign(names_.size(), false);
  for (std::size_t k = 0; k < names_.size(); ++k) {
    columns[k].name = Trimmed(names_[k]);
    for (const DeclaredColumn& declared : declared_types_) {
      if (declared.name != columns[k].name) continue;
      columns[k].datatype = declared.datatype;
      columns[k].text_width = declared.text_width;
      numeric_[k] = !declared.datatype.empty();
      break;
    }
  }
  if (held_ == 3) {
    for (std::size_t k = 0; k < columns.size() && k < second_.size(); ++k) {
      columns[k].unit = Trimmed(second_[k]);
    }
  }
  handlers_.on_header(columns);
}

void TsvReader::HandOnRow(const std::vector<std::string>& texts, long line) {
  cells_.resize(texts.size());
  for (std::size_t k = 0; k < texts.size(); ++k) {
    TableCell& cell = cells_[k];
    if (k < numeric_.size() && numeric_[k]) {
      cell.text = TrimmedBlanks(texts[k]);
      cell.is_null = cell.text.empty();
    } else {
      cell.text = texts[k];
      cell.is_null = false;
    }
  }
  handlers_.on_row(cells_, line);
}

void TsvReader::OnLine(std::string_view line) {
  if (!header_done_ && held_ == 0 && line.starts_with(kColumnLine)) NoteColumnFormat(line);
  if (IsSkipped(line)) return;
  SplitCells(line);
  if (failed_) return;
  if (header_done_) {
    HandOnRow(texts_, line_);
    return;
  }
  switch (held_) {
    case 0:  // the names
      names_ = texts_;
      held_ = 1;
      return;
    case 1:
      if (IsDashes(texts_)) {
        held_ = 2;  // no units: the data follow
        HandOnHeader();
        return;
      }
      second_ = texts_;
      second_line_ = line_;
      held_ = 2;
      return;
    default:
      if (IsDashes(texts_)) {
        held_ = 3;  // the line held was the units
        HandOnHeader();
        return;
      }
      HandOnHeader();
      HandOnRow(second_, second_line_);
      HandOnRow(texts_, line_);
      return;
  }
}

}  // namespace rimag::cli
