// One YAML document read with libyaml's event parser into a tree of nodes, within limits on the
// nodes it holds and on their nesting. An alias is the node its anchor named, shared rather
// than copied, and counted as all that node stands for: a document that repeats an alias of an
// alias of ... (a "billion laughs") is refused as soon as what it stands for passes the limit,
// and no walk of the tree can go deeper than the nesting limit through one.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rimag::cli {

struct YamlNode {
  enum class Kind { kScalar, kMapping, kSequence };
  Kind kind = Kind::kScalar;
  std::string scalar;  // a scalar's text, its escapes and folds resolved; tags are not kept
  std::vector<std::pair<const YamlNode*, const YamlNode*>> mapping;  // keys and values
  std::vector<const YamlNode*> sequence;
  long line = 0;           // the line it starts on
  std::size_t values = 1;  // the nodes it stands for: itself and all within it, aliases expanded
  int height = 0;          // the mappings and sequences within one another in it, itself counted
  bool complete = false;   // read to its end (an alias to a node still open would never end)

  // The value of `key` in a mapping (the last one, as YAML readers take a repeated key), or
  // null when it has none or is no mapping.
  [[nodiscard]] const YamlNode* Find(std::string_view key) const;
};

struct YamlLimits {
  // The most mappings and sequences within one another, the document's own the first.
  int nesting;
  // The most nodes (scalars, keys among them, mappings and sequences), each alias counted as
  // the nodes it stands for.
  std::size_t values;
};

// Where and why a document could not be read.
struct YamlFault {
  long line = 0;
  std::string message;
  // For a fault of the text's syntax, not of a limit: the line whose text shows it (where the
  // scalar or collection that could not be read starts, else the fault's own), else 0.
  long text_line = 0;
};

class YamlTree {
 public:
  // Reads the one document of `text` (UTF-8), whose first line is line `first_line`. False
  // with `fault` when it is not YAML, holds more than one document or passes `limits`.
  [[nodiscard]] bool Read(std::string_view text, long first_line, const YamlLimits& limits,
                          YamlFault& fault);

  // The document's node; null before a successful Read.
  [[nodiscard]] const YamlNode* root() const { return root_; }
  // The document began with "---" (and the line it did).
  [[nodiscard]] bool explicit_start() const { return explicit_start_; }
  [[nodiscard]] long start_line() const { return start_line_; }

 private:
  std::deque<YamlNode> nodes_;  // a deque: a node stays where it is as others are added
  const YamlNode* root_ = nullptr;
  bool explicit_start_ = false;
  long start_line_ = 0;
};

}  // namespace rimag::cli
