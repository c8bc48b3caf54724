/*
 * Turns the '#' lines at the start of an ECSV file into columns and a delimiter.
 * EcsvPreamble::Take is fed the file's bytes in pieces and gathers the header's text without its
 * comment marks. Parse then checks the first line and hands the rest to ParseEcsvHeader, which
 * builds a YamlTree and reads the columns, then the delimiter, from its root. Each step gives
 * false with a message at the first fault, and the header may by then hold the columns read before
 * it.
 */
#include "tables/ecsv_header.h"

#include <algorithm>

#include "calc/utf8_character.h"
#include "tables/csv_reader.h"
#include "tables/yaml_tree.h"

namespace rimag::cli {

namespace {

// The header's line `line` (of the file) as a message quotes it, cut after 60 characters.
std::string QuotedLine(std::string_view text, long first_line, long line) {
  for (long at = first_line; at < line && !text.empty(); ++at) {
    const std::size_t lf = text.find('\n');
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  text = text.substr(0, text.find('\n'));
  constexpr std::size_t kShownCharacters = 60;
  std::size_t bytes = 0;
  // Steps by whole decoded characters, so that the cut does not fall inside a multi-byte one: 60
  // characters of two bytes each keep 120 bytes.
  for (std::size_t shown = 0; bytes < text.size() && shown < kShownCharacters; ++shown) {
    bytes += DecodeUtf8(text.substr(bytes)).length;
  }
  return "\"" + std::string(text.substr(0, bytes)) + (bytes < text.size() ? "...\"" : "\"");
}

// Only for a node known not to be a scalar, which would be called a list here.
const char* KindName(const YamlNode& node) {
  return node.kind == YamlNode::Kind::kMapping ? "a mapping" : "a list";
}

// The text of `key` in a column's mapping: empty where it has none, false with `error` where
// it is a mapping or a list.
bool ColumnText(const YamlNode& column, std::size_t index, std::string_view key, std::string& text,
                std::string& error) {
  const YamlNode* value = column.Find(key);
  if (value == nullptr) return true;
  if (value->kind != YamlNode::Kind::kScalar) {
    error = "line " + std::to_string(value->line) + ": column " + std::to_string(index + 1) +
            " of the ECSV header has a " + std::string(key) + " that is " + KindName(*value) +
            ", not a text";
    return false;
  }
  text = value->scalar;
  return true;
}

// A column's UCD: "ucd" anywhere in its meta (astropy writes it as !!omap - {ucd: ...}). The
// tree's nesting limit bounds the depth of this walk, aliases included.
std::string FindUcd(const YamlNode& meta) {
  // A scalar at this level wins over deeper ones. A "ucd" that is itself a mapping or list is not
  // taken as text, but the loops below search it like any other value.
  if (const YamlNode* ucd = meta.Find("ucd");
      ucd != nullptr && ucd->kind == YamlNode::Kind::kScalar) {
    return ucd->scalar;
  }
  for (const auto& [key, value] : meta.mapping) {
    if (std::string found = FindUcd(*value); !found.empty()) return found;
  }
  for (const YamlNode* item : meta.sequence) {
    if (std::string found = FindUcd(*item); !found.empty()) return found;
  }
  return {};
}

// Only the name must be there; a missing unit, datatype or meta leaves its field empty. `index`
// counts from 0, and the messages count columns from 1.
bool ReadColumn(const YamlNode& item, std::size_t index, TableColumn& column, std::string& error) {
  const YamlNode* name = item.Find("name");
  if (name == nullptr) {
    error = "line " + std::to_string(item.line) + ": column " + std::to_string(index + 1) +
            " of the ECSV header has no name: each item of the datatype list needs one "
            "(- {name: ...})";
    return false;
  }
  if (!ColumnText(item, index, "name", column.name, error) ||
      !ColumnText(item, index, "unit", column.unit, error) ||
      !ColumnText(item, index, "datatype", column.datatype, error)) {
    return false;
  }
  if (const YamlNode* meta = item.Find("meta")) column.ucd = FindUcd(*meta);
  return true;
}

bool ReadColumns(const YamlNode& root, EcsvHeader& header, std::string& error) {
  const YamlNode* datatype = root.Find("datatype");
  if (datatype == nullptr) {
    error =
        "the ECSV header has no datatype list of columns (\"# datatype:\", then a "
        "\"# - {name: ...}\" line for each column)";
    return false;
  }
  // An empty list is refused too, so a header that is read has at least one column.
  if (datatype->kind != YamlNode::Kind::kSequence || datatype->sequence.empty()) {
    error = "line " + std::to_string(datatype->line) +
            ": the ECSV header's datatype is not a list of columns (a \"# - {name: ...}\" line "
            "for each column)";
    return false;
  }
  if (datatype->sequence.size() > kMaxRecordCells) {
    error = "the ECSV header has " + std::to_string(datatype->sequence.size()) +
            " columns, more than the " + std::to_string(kMaxRecordCells) + " a row may hold";
    return false;
  }
  for (std::size_t k = 0; k < datatype->sequence.size(); ++k) {
    TableColumn column;
    if (!ReadColumn(*datatype->sequence[k], k, column, error)) return false;
    header.columns.push_back(std::move(column));
  }
  return true;
}

bool ReadDelimiter(const YamlNode& root, EcsvHeader& header, std::string& error) {
  const YamlNode* delimiter = root.Find("delimiter");
  if (delimiter == nullptr) return true;
  const std::string& text = delimiter->scalar;
  // Past this test the text is exactly one character, which is what lets text[0] below stand for
  // all of it.
  if (delimiter->kind != YamlNode::Kind::kScalar || (text != " " && text != ",")) {
    error = "line " + std::to_string(delimiter->line) + ": the ECSV delimiter " +
            (delimiter->kind == YamlNode::Kind::kScalar ? "\"" + text + "\""
                                                        : std::string(KindName(*delimiter))) +
            " is neither a space nor a comma";
    return false;
  }
  header.delimiter = text[0];
  return true;
}

}  // namespace

bool ParseEcsvHeader(std::string_view text, long first_line, EcsvHeader& header,
                     std::string& error) {
  YamlTree tree;
  YamlFault fault;
  // The tree is given the file's own line number for the start of the text, so that the lines in
  // its faults are the file's and need no shift here.
  if (!tree.Read(text, first_line, YamlLimits{kMaxEcsvNesting, kMaxEcsvValues}, fault)) {
    error = "line " + std::to_string(fault.line) + ": the ECSV header: " + fault.message;
    // A text_line of 0 means that the fault has no line to quote.
    if (fault.text_line != 0) error += ": " + QuotedLine(text, first_line, fault.text_line);
    return false;
  }
  if (tree.root() == nullptr || !tree.explicit_start()) {
    error = "line " + std::to_string(tree.start_line()) +
            ": the ECSV header does not start with \"# ---\"";
    return false;
  }
  return ReadColumns(*tree.root(), header, error) && ReadDelimiter(*tree.root(), header, error);
}

}  // namespace rimag::cli

namespace rimag::cli {

void EcsvPreamble::Hold(std::string_view bytes) {
  // Grown by doubling, but never past the most a header may hold.
  const std::size_t size = text_.size() + bytes.size();
  // Take has already checked the count of bytes taken, which includes the '#' marks not held here,
  // so `size` is within the limit and the cap on the doubled capacity still leaves room for it.
  if (size > text_.capacity()) {
    text_.reserve(std::min(std::max(2 * text_.capacity(), size), kMaxEcsvHeaderBytes));
  }
  text_.append(bytes);
}

// A state machine whose place is kept in at_ between calls, so the input may be split anywhere,
// even between a '#' and its blank or between a CR and its LF.
std::size_t EcsvPreamble::Take(std::string_view bytes) {
  std::size_t taken = 0;
  while (!done_ && taken < bytes.size()) {
    if (at_ == At::kLineStart) {
      // This byte is the table's first: it is not counted as taken, and the caller passes it on.
      if (bytes[taken] != '#') {
        done_ = true;
        break;
      }
      ++taken;
      ++taken_;
      at_ = At::kAfterHash;
    } else if (at_ == At::kAfterHash) {
      // Only one blank goes; any others are YAML indentation and must stay. For a line of '#'
      // alone, the line end is left for the next state, which holds an empty line.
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
        // All the bytes are claimed, though none of this piece's line is held, so that none of
        // them is read as table; Parse then reports the length.
        return bytes.size();
      }
      Hold(bytes.substr(taken, end - taken));
      taken = end;
      // Without an LF the line goes on in the next call: its part is held and the state stays
      // kInLine.
      if (lf != std::string_view::npos) {
        // The line ends in a line feed alone: a CR before it is part of its CRLF.
        text_.pop_back();
        // Looks at the text held and not at `bytes`, since the CR may have come in an earlier
        // call. It cannot be an earlier line's, as those end in LF.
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
  // A header of one line with no LF gives npos, brought back to the text's length here; the second
  // min below likewise keeps substr from starting past the end, where it would throw.
  const std::size_t first_end = std::min(text.find('\n'), text.size());
  if (text_.empty() || !text.substr(0, first_end).starts_with("%ECSV ")) {
    error = "line 1: an ECSV file starts with \"# %ECSV\" and its version";
    return false;
  }
  return ParseEcsvHeader(text.substr(std::min(first_end + 1, text.size())), 2, header, error);
}

}  // namespace rimag::cli
