#include "tables/ecsv_header.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "tables/csv_reader.h"
#include "tables/yaml_text.h"

namespace rimag::cli {

namespace {

// A YAML value of the subset: a scalar, or a mapping or sequence of values.
struct Value {
  std::string scalar;
  std::vector<std::pair<std::string, std::unique_ptr<Value>>> mapping;
  std::vector<std::unique_ptr<Value>> sequence;
};

struct SyntaxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The line from `indent` on: empty for a line that is shorter (the "-" of an item with
// nothing after it).
std::string_view After(std::string_view line, int indent) {
  const auto at = static_cast<std::size_t>(indent);
  return at < line.size() ? line.substr(at) : std::string_view();
}

int Indent(std::string_view line) {
  const auto first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? -1 : static_cast<int>(first);
}

std::string_view Strip(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// What a header has taken so far of the reader's limits: the levels that hold the value being
// read, and the values made.
struct ParseBudget {
  int depth = 0;
  std::size_t values = 0;

  std::unique_ptr<Value> NewValue() {
    if (++values > kMaxEcsvValues) {
      throw SyntaxError("more than " + std::to_string(kMaxEcsvValues) +
                        " values (names, texts, mappings, sequences), the most this reader takes");
    }
    return std::make_unique<Value>();
  }
};

// One level deeper for as long as it lives; past kMaxEcsvNesting, a fault.
class Nesting {
 public:
  explicit Nesting(ParseBudget& budget) : depth_(budget.depth) {
    if (++depth_ > kMaxEcsvNesting) {
      --depth_;
      throw SyntaxError("mappings and sequences nested more than " +
                        std::to_string(kMaxEcsvNesting) +
                        " levels deep, the most this reader takes");
    }
  }
  ~Nesting() { --depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;

 private:
  int& depth_;
};

// The character that "\x", "\u" or "\U" and `digits` hexadecimal digits give.
char32_t HexEscape(std::string_view digits) {
  char32_t code = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) throw SyntaxError("an escape with a character that is not a hexadecimal digit");
    code = code * 16 + static_cast<char32_t>(digit);
  }
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    throw SyntaxError("an escape for a code point that is no character");
  }
  return code;
}

// The character of a one-letter escape of a double-quoted scalar, 0 for a letter that is none.
char32_t NamedEscape(char letter) {
  static constexpr std::pair<char, char32_t> kNamed[] = {
      {'0', 0x00}, {'a', 0x07},  {'b', 0x08}, {'t', 0x09}, {'\t', 0x09},  {'n', 0x0A},
      {'v', 0x0B}, {'f', 0x0C},  {'r', 0x0D}, {'e', 0x1B}, {' ', 0x20},   {'"', 0x22},
      {'/', 0x2F}, {'\\', 0x5C}, {'N', 0x85}, {'_', 0xA0}, {'L', 0x2028}, {'P', 0x2029}};
  for (const auto& [name, code] : kNamed) {
    if (name == letter) return code;
  }
  return 0xFFFFFFFF;
}

// Flow style, within one line: {a: 1, b: [x, y]}, 'quoted', "quoted", plain, !!tags.
class FlowParser {
 public:
  // `depth`: the levels of block style that hold the text.
  FlowParser(std::string_view text, ParseBudget& budget) : text_(text), budget_(budget) {}

  std::unique_ptr<Value> ParseValue(bool in_flow) {
    SkipBlanks();
    if (text_.substr(at_).starts_with("!!")) {  // a tag (!!omap, !!binary) says nothing we use
      while (at_ < text_.size() && text_[at_] != ' ') ++at_;
      SkipBlanks();
    }
    auto value = budget_.NewValue();
    if (at_ < text_.size() && text_[at_] == '{') {
      const Nesting level(budget_);
      ++at_;
      SkipBlanks();
      if (Peek() == '}') {
        ++at_;
        return value;
      }
      while (true) {
        std::string key = Scalar(true);
        SkipBlanks();
        if (Peek() != ':') throw SyntaxError("a key without a colon in a {...} mapping");
        ++at_;
        value->mapping.emplace_back(std::move(key), ParseValue(true));
        SkipBlanks();
        if (Peek() == ',') {
          ++at_;
          continue;
        }
        if (Peek() == '}') {
          ++at_;
          return value;
        }
        throw SyntaxError("a {...} mapping that is not closed");
      }
    }
    if (at_ < text_.size() && text_[at_] == '[') {
      const Nesting level(budget_);
      ++at_;
      SkipBlanks();
      if (Peek() == ']') {
        ++at_;
        return value;
      }
      while (true) {
        value->sequence.push_back(ParseValue(true));
        SkipBlanks();
        if (Peek() == ',') {
          ++at_;
          continue;
        }
        if (Peek() == ']') {
          ++at_;
          return value;
        }
        throw SyntaxError("a [...] sequence that is not closed");
      }
    }
    value->scalar = Scalar(in_flow);
    return value;
  }

  bool AtEnd() {
    SkipBlanks();
    return at_ >= text_.size();
  }

  // A key or plain, single- or double-quoted scalar; in flow context a plain one ends at
  // ", " , "}" , "]" or ": ".
  std::string Scalar(bool in_flow) {
    SkipBlanks();
    std::string out;
    const char quote = Peek();
    if (quote == '\'' || quote == '"') {
      ++at_;
      while (true) {
        if (at_ >= text_.size()) throw SyntaxError("a quoted text that is not closed");
        const char c = text_[at_++];
        if (c == quote) {
          if (quote == '\'' && Peek() == '\'') {
            out += '\'';
            ++at_;
            continue;
          }
          return out;
        }
        if (quote == '"' && c == '\\') {
          Escape(out);
          continue;
        }
        out += c;
      }
    }
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (in_flow && (c == ',' || c == '}' || c == ']')) break;
      if (c == ':' && (at_ + 1 == text_.size() || text_[at_ + 1] == ' ')) break;
      if (c == '&' || c == '*') {
        if (out.empty()) throw SyntaxError("an anchor or alias, which ECSV does not use");
      }
      out += c;
      ++at_;
    }
    return std::string(Strip(out));
  }

  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  std::size_t at() const { return at_; }

 private:
  // The escape after a backslash of a double-quoted scalar, as YAML has them: one letter, or
  // \xXX, \uXXXX, \UXXXXXXXX for a code point, which goes in as UTF-8.
  void Escape(std::string& out) {
    if (at_ >= text_.size()) throw SyntaxError("a quoted text that is not closed");
    const char letter = text_[at_++];
    const std::size_t digits = letter == 'x' ? 2 : letter == 'u' ? 4 : letter == 'U' ? 8 : 0;
    if (digits == 0) {
      const char32_t code = NamedEscape(letter);
      if (code == 0xFFFFFFFF) {
        throw SyntaxError(std::string("an escape \\") + letter + " this reader does not know");
      }
      AppendUtf8(code, out);
      return;
    }
    if (text_.size() - at_ < digits) throw SyntaxError("an escape cut short");
    AppendUtf8(HexEscape(text_.substr(at_, digits)), out);
    at_ += digits;
  }

  void SkipBlanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
  ParseBudget& budget_;
};

// The lines of a text one after the other, each without its line feed.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : rest_(text) { Next(); }
  bool AtEnd() const { return at_end_; }
  std::string_view line() const { return line_; }
  void Next() {
    if (rest_.empty()) {
      at_end_ = true;
      line_ = {};
      return;
    }
    const std::size_t lf = std::min(rest_.find('\n'), rest_.size());
    line_ = rest_.substr(0, lf);
    rest_.remove_prefix(std::min(lf + 1, rest_.size()));
  }

 private:
  std::string_view rest_;
  std::string_view line_;
  bool at_end_ = false;
};

// Block style over lines: "key: value", "key:" with what is indented (or a "- " sequence at the
// same indent) under it, "- item".
class BlockParser {
 public:
  BlockParser(std::string_view text, long first_line) : lines_(text), first_line_(first_line) {}

  std::unique_ptr<Value> Parse() {
    auto root = ParseNode(0);
    SkipEmpty();
    if (!lines_.AtEnd()) throw SyntaxError("a line indented less than the one before it");
    return root;
  }

  long line() const { return first_line_ + static_cast<long>(row_); }

 private:
  void Advance() {
    lines_.Next();
    ++row_;
  }

  void SkipEmpty() {
    while (!lines_.AtEnd() && Indent(lines_.line()) < 0) Advance();
  }

  std::unique_ptr<Value> ParseNode(int indent) {
    SkipEmpty();
    const Nesting level(budget_);
    auto value = budget_.NewValue();
    if (lines_.AtEnd()) return value;
    const std::string_view first = After(lines_.line(), indent);
    if (first.starts_with("- ") || first == "-") {
      while (
          !lines_.AtEnd() && Indent(lines_.line()) == indent &&
          (After(lines_.line(), indent).starts_with("- ") || After(lines_.line(), indent) == "-")) {
        value->sequence.push_back(ParseItem(indent + 2));
        SkipEmpty();
      }
      return value;
    }
    while (!lines_.AtEnd() && Indent(lines_.line()) == indent) {
      std::string_view text = After(lines_.line(), indent);
      if (text.starts_with("- ")) break;
      ParseEntry(text, indent, *value);
      SkipEmpty();
    }
    return value;
  }

  // The item after "- ", its first line at `indent` (which the dash took up).
  std::unique_ptr<Value> ParseItem(int indent) {
    std::string_view text = After(lines_.line(), indent);
    text = Strip(text);
    if (text.empty()) {
      Advance();
      return ParseNode(indent);
    }
    if (text.front() == '{' || text.front() == '[' || text.find(": ") == std::string_view::npos) {
      auto value = WholeFlow(text);
      Advance();
      return value;
    }
    // "- key: value" opens a block mapping whose next keys stand at `indent`.
    const Nesting level(budget_);
    auto value = budget_.NewValue();
    ParseEntry(text, indent, *value);
    SkipEmpty();
    while (!lines_.AtEnd() && Indent(lines_.line()) == indent &&
           !After(lines_.line(), indent).starts_with("- ")) {
      ParseEntry(After(lines_.line(), indent), indent, *value);
      SkipEmpty();
    }
    return value;
  }

  std::unique_ptr<Value> WholeFlow(std::string_view text) {
    FlowParser flow(text, budget_);
    auto value = flow.ParseValue(false);
    if (!flow.AtEnd()) throw SyntaxError("text after a value");
    return value;
  }

  // "key: value" or "key:" with its value on the lines after it.
  void ParseEntry(std::string_view text, int indent, Value& into) {
    FlowParser flow(text, budget_);
    std::string key = flow.Scalar(false);
    if (flow.Peek() != ':')
      throw SyntaxError("a line that is neither \"key: value\" nor \"- item\"");
    std::string_view rest = Strip(text.substr(flow.at() + 1));
    if (rest.starts_with("!!") && rest.find(' ') == std::string_view::npos) rest = {};
    if (rest.starts_with("|") || rest.starts_with(">")) {
      throw SyntaxError("a multi-line text, which this reader does not read");
    }
    if (!rest.empty()) {
      into.mapping.emplace_back(std::move(key), WholeFlow(rest));
      Advance();
      return;
    }
    Advance();
    SkipEmpty();
    if (!lines_.AtEnd()) {
      const int next = Indent(lines_.line());
      const bool sequence_here = next == indent && After(lines_.line(), indent).starts_with("- ");
      if (next > indent || sequence_here) {
        into.mapping.emplace_back(std::move(key), ParseNode(next));
        return;
      }
    }
    into.mapping.emplace_back(std::move(key), budget_.NewValue());
  }

  LineCursor lines_;
  long first_line_;
  std::size_t row_ = 0;
  ParseBudget budget_;
};

const Value* Find(const Value& mapping, std::string_view key) {
  for (const auto& [name, value] : mapping.mapping) {
    if (name == key) return value.get();
  }
  return nullptr;
}

// A column's UCD: "ucd" anywhere in its meta (astropy writes it as !!omap - {ucd: ...}).
std::string FindUcd(const Value& meta) {
  if (const Value* ucd = Find(meta, "ucd")) return ucd->scalar;
  for (const auto& [name, value] : meta.mapping) {
    if (std::string found = FindUcd(*value); !found.empty()) return found;
  }
  for (const auto& item : meta.sequence) {
    if (std::string found = FindUcd(*item); !found.empty()) return found;
  }
  return {};
}

}  // namespace

bool ParseEcsvHeader(std::string_view text, long first_line, EcsvHeader& header,
                     std::string& error) {
  LineCursor lines(text);
  long line = first_line;
  for (; !lines.AtEnd() && Indent(lines.line()) < 0; lines.Next()) ++line;
  if (lines.AtEnd() || Strip(lines.line()) != "---") {
    error = "line " + std::to_string(line) + ": the ECSV header does not start with \"# ---\"";
    return false;
  }
  const std::size_t body =
      static_cast<std::size_t>(lines.line().data() - text.data()) + lines.line().size() + 1;
  BlockParser parser(text.substr(std::min(body, text.size())), line + 1);
  std::unique_ptr<Value> root;
  try {
    root = parser.Parse();
  } catch (const SyntaxError& fault) {
    error = "line " + std::to_string(parser.line()) + ": the ECSV header: " + fault.what();
    return false;
  }
  const Value* datatype = Find(*root, "datatype");
  if (datatype == nullptr || datatype->sequence.empty()) {
    error = "the ECSV header has no datatype list of columns";
    return false;
  }
  if (datatype->sequence.size() > kMaxRecordCells) {
    error = "the ECSV header has " + std::to_string(datatype->sequence.size()) +
            " columns, more than the " + std::to_string(kMaxRecordCells) + " a row may hold";
    return false;
  }
  for (const auto& item : datatype->sequence) {
    const Value* name = Find(*item, "name");
    if (name == nullptr) {
      error = "a column of the ECSV header has no name";
      return false;
    }
    TableColumn column;
    column.name = name->scalar;
    if (const Value* unit = Find(*item, "unit")) column.unit = unit->scalar;
    if (const Value* type = Find(*item, "datatype")) column.datatype = type->scalar;
    if (const Value* meta = Find(*item, "meta")) column.ucd = FindUcd(*meta);
    header.columns.push_back(std::move(column));
  }
  if (const Value* delimiter = Find(*root, "delimiter")) {
    if (delimiter->scalar != " " && delimiter->scalar != ",") {
      error = "the ECSV delimiter \"" + delimiter->scalar + "\" is neither a space nor a comma";
      return false;
    }
    header.delimiter = delimiter->scalar[0];
  }
  return true;
}

}  // namespace rimag::cli

namespace rimag::cli {

void EcsvPreamble::Hold(std::string_view bytes) {
  // Grown by doubling, but never past the most a header may hold.
  const std::size_t size = text_.size() + bytes.size();
  if (size > text_.capacity()) {
    text_.reserve(std::min(std::max(2 * text_.capacity(), size), kMaxEcsvHeaderBytes));
  }
  text_.append(bytes);
}

std::size_t EcsvPreamble::Take(std::string_view bytes) {
  std::size_t taken = 0;
  while (!done_ && taken < bytes.size()) {
    if (at_ == At::kLineStart) {
      if (bytes[taken] != '#') {
        done_ = true;
        break;
      }
      ++taken;
      ++taken_;
      at_ = At::kAfterHash;
    } else if (at_ == At::kAfterHash) {
      if (bytes[taken] == ' ') {
        ++taken;
        ++taken_;
      }
      at_ = At::kInLine;
    } else {
      const std::size_t lf = bytes.find('\n', taken);
      const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf + 1;
      taken_ += end - taken;
      if (taken_ > kMaxEcsvHeaderBytes) {
        too_long_ = true;
        done_ = true;
        return bytes.size();
      }
      Hold(bytes.substr(taken, end - taken));
      taken = end;
      if (lf != std::string_view::npos) {
        // The line ends in a line feed alone: a CR before it is part of its CRLF.
        text_.pop_back();
        if (!text_.empty() && text_.back() == '\r') text_.pop_back();
        text_ += '\n';
        ++lines_;
        at_ = At::kLineStart;
      }
    }
  }
  return taken;
}

bool EcsvPreamble::Parse(EcsvHeader& header, std::string& error) const {
  if (too_long_) {
    error = "the ECSV header is longer than 4 MiB";
    return false;
  }
  const std::string_view text = text_;
  const std::size_t first_end = std::min(text.find('\n'), text.size());
  if (text_.empty() || !text.substr(0, first_end).starts_with("%ECSV ")) {
    error = "line 1: an ECSV file starts with \"# %ECSV\" and its version";
    return false;
  }
  return ParseEcsvHeader(text.substr(std::min(first_end + 1, text.size())), 2, header, error);
}

}  // namespace rimag::cli
