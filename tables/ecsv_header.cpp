#include "tables/ecsv_header.h"

#include <map>
#include <memory>
#include <stdexcept>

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

// Flow style, within one line: {a: 1, b: [x, y]}, 'quoted', "quoted", plain, !!tags.
class FlowParser {
 public:
  explicit FlowParser(std::string_view text) : text_(text) {}

  std::unique_ptr<Value> ParseValue(bool in_flow) {
    SkipBlanks();
    if (text_.substr(at_).starts_with("!!")) {  // a tag (!!omap, !!binary) says nothing we use
      while (at_ < text_.size() && text_[at_] != ' ') ++at_;
      SkipBlanks();
    }
    auto value = std::make_unique<Value>();
    if (at_ < text_.size() && text_[at_] == '{') {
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
          if (at_ >= text_.size()) throw SyntaxError("a quoted text that is not closed");
          const char e = text_[at_++];
          switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            default: throw SyntaxError(std::string("an escape \\") + e + " this reader does not know");
          }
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
  void SkipBlanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

// Block style over lines: "key: value", "key:" with what is indented (or a "- " sequence at the
// same indent) under it, "- item".
class BlockParser {
 public:
  BlockParser(const std::vector<std::string>& lines, long first_line)
      : lines_(lines), first_line_(first_line) {}

  std::unique_ptr<Value> Parse() {
    auto root = ParseNode(0);
    SkipEmpty();
    if (row_ < lines_.size()) throw SyntaxError("a line indented less than the one before it");
    return root;
  }

  long line() const { return first_line_ + static_cast<long>(row_); }

 private:
  void SkipEmpty() {
    while (row_ < lines_.size() && Indent(lines_[row_]) < 0) ++row_;
  }

  std::unique_ptr<Value> ParseNode(int indent) {
    SkipEmpty();
    auto value = std::make_unique<Value>();
    if (row_ >= lines_.size()) return value;
    const std::string_view first = After(lines_[row_], indent);
    if (first.starts_with("- ") || first == "-") {
      while (row_ < lines_.size() && Indent(lines_[row_]) == indent &&
             (After(lines_[row_], indent).starts_with("- ") ||
              After(lines_[row_], indent) == "-")) {
        value->sequence.push_back(ParseItem(indent + 2));
        SkipEmpty();
      }
      return value;
    }
    while (row_ < lines_.size() && Indent(lines_[row_]) == indent) {
      std::string_view text = After(lines_[row_], indent);
      if (text.starts_with("- ")) break;
      ParseEntry(text, indent, *value);
      SkipEmpty();
    }
    return value;
  }

  // The item after "- ", its first line at `indent` (which the dash took up).
  std::unique_ptr<Value> ParseItem(int indent) {
    std::string_view text = After(lines_[row_], indent);
    text = Strip(text);
    if (text.empty()) {
      ++row_;
      return ParseNode(indent);
    }
    if (text.front() == '{' || text.front() == '[' || text.find(": ") == std::string_view::npos) {
      auto value = WholeFlow(text);
      ++row_;
      return value;
    }
    // "- key: value" opens a block mapping whose next keys stand at `indent`.
    auto value = std::make_unique<Value>();
    ParseEntry(text, indent, *value);
    SkipEmpty();
    while (row_ < lines_.size() && Indent(lines_[row_]) == indent &&
           !After(lines_[row_], indent).starts_with("- ")) {
      ParseEntry(After(lines_[row_], indent), indent, *value);
      SkipEmpty();
    }
    return value;
  }

  std::unique_ptr<Value> WholeFlow(std::string_view text) {
    FlowParser flow(text);
    auto value = flow.ParseValue(false);
    if (!flow.AtEnd()) throw SyntaxError("text after a value");
    return value;
  }

  // "key: value" or "key:" with its value on the lines after it.
  void ParseEntry(std::string_view text, int indent, Value& into) {
    FlowParser flow(text);
    std::string key = flow.Scalar(false);
    if (flow.Peek() != ':') throw SyntaxError("a line that is neither \"key: value\" nor \"- item\"");
    std::string_view rest = Strip(text.substr(flow.at() + 1));
    if (rest.starts_with("!!") && rest.find(' ') == std::string_view::npos) rest = {};
    if (rest.starts_with("|") || rest.starts_with(">")) {
      throw SyntaxError("a multi-line text, which this reader does not read");
    }
    if (!rest.empty()) {
      into.mapping.emplace_back(std::move(key), WholeFlow(rest));
      ++row_;
      return;
    }
    ++row_;
    SkipEmpty();
    if (row_ < lines_.size()) {
      const int next = Indent(lines_[row_]);
      const bool sequence_here =
          next == indent && After(lines_[row_], indent).starts_with("- ");
      if (next > indent || sequence_here) {
        into.mapping.emplace_back(std::move(key), ParseNode(next));
        return;
      }
    }
    into.mapping.emplace_back(std::move(key), std::make_unique<Value>());
  }

  const std::vector<std::string>& lines_;
  long first_line_;
  std::size_t row_ = 0;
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

bool ParseEcsvHeader(const std::vector<std::string>& lines, long first_line, EcsvHeader& header,
                     std::string& error) {
  std::size_t start = 0;
  while (start < lines.size() && Indent(lines[start]) < 0) ++start;
  if (start == lines.size() || Strip(lines[start]) != "---") {
    error = "line " + std::to_string(first_line + static_cast<long>(start)) +
            ": the ECSV header does not start with \"# ---\"";
    return false;
  }
  const std::vector<std::string> body(lines.begin() + static_cast<long>(start) + 1, lines.end());
  BlockParser parser(body, first_line + static_cast<long>(start) + 1);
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

std::size_t EcsvPreamble::Take(std::string_view bytes) {
  std::size_t taken = 0;
  while (!done_ && taken < bytes.size()) {
    if (at_line_start_) {
      if (bytes[taken] != '#') {
        done_ = true;
        break;
      }
      at_line_start_ = false;
    }
    const std::size_t lf = bytes.find('\n', taken);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    held_ += end - taken;
    if (held_ > kMaxEcsvHeaderBytes) {
      too_long_ = true;
      done_ = true;
      return bytes.size();
    }
    line_.append(bytes.substr(taken, end - taken));
    taken = end;
    if (lf != std::string_view::npos) {
      ++taken;
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      lines_.push_back(std::move(line_));
      line_.clear();
      at_line_start_ = true;
    }
  }
  return taken;
}

bool EcsvPreamble::Parse(EcsvHeader& header, std::string& error) const {
  if (too_long_) {
    error = "the ECSV header is longer than 4 MiB";
    return false;
  }
  std::vector<std::string> lines = lines_;
  if (!line_.empty()) lines.push_back(line_);
  // Each line without its "#" and the blank after it.
  for (std::string& line : lines) {
    line.erase(0, line.starts_with("# ") ? 2 : 1);
  }
  if (lines.empty() || !lines[0].starts_with("%ECSV ")) {
    error = "line 1: an ECSV file starts with \"# %ECSV\" and its version";
    return false;
  }
  lines.erase(lines.begin());
  return ParseEcsvHeader(lines, 2, header, error);
}

}  // namespace rimag::cli
