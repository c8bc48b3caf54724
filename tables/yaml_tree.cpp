/*
 * Builds a tree from libyaml's events, hanging each new node on the innermost collection still
 * open. YamlTree::Read drives the loop: EventParser yields an event, TreeBuilder takes it, and the
 * first failure of either ends the reading with a fault. Nodes live in the tree's deque and point
 * to one another, so an alias adds a pointer and no node, yet its values and height count as if it
 * were written out. The limits are checked before a node is added or an alias attached.
 */
#include "tables/yaml_tree.h"

#include <yaml.h>

#include <algorithm>
#include <unordered_map>

namespace rimag::cli {

const YamlNode* YamlNode::Find(std::string_view key) const {
  const YamlNode* found = nullptr;
  for (const auto& [name, value] : mapping) {
    // A key may itself be a collection, whose scalar is empty; the test of its kind keeps it from
    // matching an empty `key`.
    if (name->kind == Kind::kScalar && name->scalar == key) found = value;
  }
  return found;
}

namespace {

// libyaml's parser over one text, and the event it gave last, both released however the
// reading ends.
class EventParser {
 public:
  // libyaml keeps a pointer to the text and makes no copy, so the text must outlive this parser.
  explicit EventParser(std::string_view text) {
    ready_ = yaml_parser_initialize(&parser_) != 0;
    if (!ready_) return;
    // An empty view may hold a null pointer, which libyaml's input call does not accept.
    static constexpr unsigned char kEmpty[] = "";
    yaml_parser_set_input_string(
        &parser_, text.empty() ? kEmpty : reinterpret_cast<const unsigned char*>(text.data()),
        text.size());
    // ECSV is UTF-8: bytes that look like another encoding's mark are not taken for one.
    yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
  }
  ~EventParser() {
    Release();
    if (ready_) yaml_parser_delete(&parser_);
  }
  // A copy would delete the same libyaml memory a second time.
  EventParser(const EventParser&) = delete;
  EventParser& operator=(const EventParser&) = delete;

  // The next event, or false with parser() telling why.
  [[nodiscard]] bool Next() {
    // The last event is freed before parsing overwrites it, so what event() returned may be used
    // only until the next call.
    Release();
    if (!ready_ || yaml_parser_parse(&parser_, &event_) == 0) return false;
    holds_event_ = true;
    return true;
  }
  const yaml_event_t& event() const { return event_; }
  const yaml_parser_t& parser() const { return parser_; }
  bool ready() const { return ready_; }

 private:
  // Clearing the flag makes a second call harmless, as when the destructor runs after a Next that
  // failed.
  void Release() {
    if (holds_event_) yaml_event_delete(&event_);
    holds_event_ = false;
  }

  yaml_parser_t parser_{};
  yaml_event_t event_{};
  bool ready_ = false;
  bool holds_event_ = false;
};

std::string AsText(const yaml_char_t* text) {
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

// An anchor's name as a message shows it: libyaml takes only letters, digits, '-' and '_' in
// one, but as many as the text holds.
std::string ShownAnchor(const yaml_char_t* anchor) {
  constexpr std::size_t kShown = 40;
  const std::string name = AsText(anchor);
  return name.size() <= kShown ? name : name.substr(0, kShown) + "...";
}

// Why libyaml stopped, and on which line: a fault of the bytes is told by its offset, the
// others by their mark.
YamlFault ParserFault(const yaml_parser_t& parser, std::string_view text, long first_line) {
  YamlFault fault;
  // Running out of memory belongs to no place in the text, so text_line stays 0.
  if (parser.error == YAML_MEMORY_ERROR) {
    fault.line = first_line;
    fault.message = "out of memory in the YAML reader";
    return fault;
  }
  if (parser.error == YAML_READER_ERROR) {
    const std::size_t offset = std::min(parser.problem_offset, text.size());
    fault.line =
        first_line + static_cast<long>(std::count(text.begin(), text.begin() + offset, '\n'));
    static constexpr char kHex[] = "0123456789abcdef";
    const auto value = static_cast<unsigned>(parser.problem_value);
    std::string shown;
    // Two digits for a byte, six for anything larger: 0x7 is shown as 07 and 0xFFFE as 00fffe.
    for (int shift = value > 0xFF ? 20 : 4; shift >= 0; shift -= 4)
      shown += kHex[(value >> shift) & 0xF];
    fault.message =
        AsText(reinterpret_cast<const yaml_char_t*>(parser.problem)) + " (0x" + shown + ")";
    fault.text_line = fault.line;
    return fault;
  }
  // libyaml counts lines from 0, so first_line is added as it is.
  fault.line = first_line + static_cast<long>(parser.problem_mark.line);
  fault.text_line = fault.line;
  fault.message = parser.problem != nullptr ? parser.problem : "not YAML";
  if (parser.context != nullptr) {
    // Found only at the end (a bracket or quote left open): named where what is open starts.
    fault.text_line = first_line + static_cast<long>(parser.context_mark.line);
    if (parser.problem_mark.index >= text.size()) {
      fault.line = fault.text_line;
      // The words are added only where libyaml's own message does not already speak of the end.
      if (fault.message.find("end of stream") == std::string::npos) {
        fault.message += " by the end of the header";
      }
    }
    fault.message += std::string(", ") + parser.context + " that starts on line " +
                     std::to_string(fault.text_line);
  }
  return fault;
}

// Builds the tree from the events in their order, counting what it holds against the limits.
class TreeBuilder {
 public:
  TreeBuilder(std::deque<YamlNode>& nodes, long first_line, const YamlLimits& limits)
      : nodes_(nodes), first_line_(first_line), limits_(limits) {}

  // Takes one event; false with fault() set when it passes a limit or cannot stand there.
  [[nodiscard]] bool Take(const yaml_event_t& event);
  const YamlFault& fault() const { return fault_; }
  const YamlNode* root() const { return root_; }
  bool explicit_start() const { return explicit_start_; }
  long start_line() const { return start_line_; }

 private:
  // A mapping or sequence being read, and for a mapping the key that waits for its value.
  struct Open {
    YamlNode* node;
    // Taken before the node itself is counted, so that the difference at its end includes it.
    std::size_t values_before;
    const YamlNode* key = nullptr;
  };

  long LineOf(const yaml_mark_t& mark) const { return first_line_ + static_cast<long>(mark.line); }
  // Returns false so that a caller can fail in one statement; the 0 is text_line, as these faults
  // are not of the syntax.
  bool Fail(const yaml_mark_t& mark, std::string message) {
    fault_ = YamlFault{LineOf(mark), std::move(message), 0};
    return false;
  }
  // True, with the fault, when `more` values would pass the limit.
  bool TooManyValues(const yaml_mark_t& mark, std::size_t more) {
    if (values_ + more <= limits_.values) return false;
    Fail(mark, "more than " + std::to_string(limits_.values) +
                   " values (names, texts, mappings, sequences), the most this reader takes");
    return true;
  }
  YamlNode& NewNode(YamlNode::Kind kind, const yaml_mark_t& mark, const yaml_char_t* anchor) {
    YamlNode& node = nodes_.emplace_back();
    node.kind = kind;
    node.line = LineOf(mark);
    ++values_;
    // Entered while the node is still incomplete, so that an alias inside the value finds this
    // very node and TakeAlias can refuse it, rather than reach an earlier anchor of the same name.
    if (anchor != nullptr) anchors_[AsText(anchor)] = &node;  // a later anchor of a name wins
    return node;
  }
  void Attach(const YamlNode& child);
  bool StartCollection(YamlNode::Kind kind, const yaml_event_t& event, const yaml_char_t* anchor);
  void EndCollection();
  bool TakeAlias(const yaml_event_t& event);

  // Owned by the YamlTree being read, which keeps the nodes after the builder is gone.
  std::deque<YamlNode>& nodes_;
  long first_line_;
  YamlLimits limits_;
  std::vector<Open> open_;
  std::unordered_map<std::string, const YamlNode*> anchors_;
  // The running total with each alias expanded, so it can be far larger than the number of nodes
  // held.
  std::size_t values_ = 0;
  const YamlNode* root_ = nullptr;
  int documents_ = 0;
  bool explicit_start_ = false;
  long start_line_ = 0;
  YamlFault fault_;
};

void TreeBuilder::Attach(const YamlNode& child) {
  // With nothing open, the node is the document's own.
  if (open_.empty()) {
    root_ = &child;
    return;
  }
  Open& parent = open_.back();
  // A child collection has only just been opened here and has height 1; EndCollection raises the
  // parent again once the child's full height is known.
  parent.node->height = std::max(parent.node->height, child.height + 1);
  if (parent.node->kind == YamlNode::Kind::kSequence) {
    parent.node->sequence.push_back(&child);
  } else if (parent.key == nullptr) {
    // Children of a mapping arrive as key, value, key, value: the first waits here until the
    // second completes the pair.
    parent.key = &child;
  } else {
    parent.node->mapping.emplace_back(parent.key, &child);
    parent.key = nullptr;
  }
}

bool TreeBuilder::StartCollection(YamlNode::Kind kind, const yaml_event_t& event,
                                  const yaml_char_t* anchor) {
  // Tested before the new level is opened: with a limit of 3, a collection that starts inside
  // three open ones is refused.
  if (static_cast<int>(open_.size()) >= limits_.nesting) {
    return Fail(event.start_mark, "mappings and sequences nested more than " +
                                      std::to_string(limits_.nesting) +
                                      " levels deep, the most this reader takes");
  }
  if (TooManyValues(event.start_mark, 1)) return false;
  YamlNode& node = NewNode(kind, event.start_mark, anchor);
  node.height = 1;
  // Must come before the push, while the back of open_ is still the parent.
  Attach(node);
  open_.push_back(Open{&node, values_ - 1});
  return true;
}

void TreeBuilder::EndCollection() {
  YamlNode& node = *open_.back().node;
  // For [a, b] begun when the count was 3, the list and its two scalars bring it to 6, so the list
  // stands for 3 values.
  node.values = values_ - open_.back().values_before;
  node.complete = true;
  open_.pop_back();
  if (!open_.empty()) {
    YamlNode& parent = *open_.back().node;
    parent.height = std::max(parent.height, node.height + 1);
  }
}

bool TreeBuilder::TakeAlias(const yaml_event_t& event) {
  const yaml_char_t* name = event.data.alias.anchor;
  const auto named = anchors_.find(AsText(name));
  if (named == anchors_.end()) {
    return Fail(event.start_mark, "the alias *" + ShownAnchor(name) + " names no anchor &" +
                                      ShownAnchor(name) + " before it");
  }
  const YamlNode& target = *named->second;
  // This has to precede the two limit checks below, because a collection's height and values are
  // final only once it is complete.
  if (!target.complete) {
    return Fail(event.start_mark, "the alias *" + ShownAnchor(name) +
                                      " stands inside the value it names, which would never end");
  }
  // With a limit of 4, an alias inside two open collections to a value of height 3 would reach
  // level 5 and is refused; a scalar has height 0 and adds no level.
  if (static_cast<int>(open_.size()) + target.height > limits_.nesting) {
    return Fail(event.start_mark,
                "the alias *" + ShownAnchor(name) + " nests mappings and sequences more than " +
                    std::to_string(limits_.nesting) + " levels deep, the most this reader takes");
  }
  // A list of 10 scalars stands for 11 values; a list of ten aliases to it adds one node but
  // stands for 111.
  if (values_ + target.values > limits_.values) {
    return Fail(event.start_mark,
                "the alias *" + ShownAnchor(name) + " stands for " + std::to_string(target.values) +
                    " values, which makes more than " + std::to_string(limits_.values) +
                    " values (names, texts, mappings, sequences), the most this reader takes");
  }
  // The collections around the alias take this in as well, since each gets its values from the
  // difference in this total.
  values_ += target.values;
  Attach(target);
  return true;
}

bool TreeBuilder::Take(const yaml_event_t& event) {
  switch (event.type) {
    case YAML_DOCUMENT_START_EVENT:
      if (++documents_ > 1) {
        return Fail(event.start_mark,
                    "a second YAML document, where the header is one (\"# ---\" once)");
      }
      // libyaml marks a document start as implicit when no "---" was written.
      explicit_start_ = event.data.document_start.implicit == 0;
      start_line_ = LineOf(event.start_mark);
      return true;
    case YAML_STREAM_END_EVENT:
      // A text without a document gives no document start, so the line comes from the stream's
      // end; Read then succeeds with a null root.
      if (documents_ == 0) start_line_ = LineOf(event.start_mark);
      return true;
    case YAML_SCALAR_EVENT: {
      if (TooManyValues(event.start_mark, 1)) return false;
      YamlNode& node = NewNode(YamlNode::Kind::kScalar, event.start_mark, event.data.scalar.anchor);
      // Copied by length, because an escape such as "\0" can put a zero byte inside the scalar.
      node.scalar.assign(reinterpret_cast<const char*>(event.data.scalar.value),
                         event.data.scalar.length);
      node.complete = true;
      Attach(node);
      return true;
    }
    case YAML_SEQUENCE_START_EVENT:
      return StartCollection(YamlNode::Kind::kSequence, event, event.data.sequence_start.anchor);
    case YAML_MAPPING_START_EVENT:
      return StartCollection(YamlNode::Kind::kMapping, event, event.data.mapping_start.anchor);
    case YAML_SEQUENCE_END_EVENT:
    case YAML_MAPPING_END_EVENT:
      EndCollection();
      return true;
    case YAML_ALIAS_EVENT:
      return TakeAlias(event);
    default:  // the stream's start, a document's end
      return true;
  }
}

}  // namespace

bool YamlTree::Read(std::string_view text, long first_line, const YamlLimits& limits,
                    YamlFault& fault) {
  // Nodes from an earlier Read die here, and with them every pointer taken from its root().
  nodes_.clear();
  root_ = nullptr;
  EventParser parser(text);
  TreeBuilder builder(nodes_, first_line, limits);
  while (true) {
    if (!parser.Next()) {
      // A parser that could not be initialised holds no error to report, so the fault is made
      // here.
      fault = parser.ready() ? ParserFault(parser.parser(), text, first_line)
                             : YamlFault{first_line, "out of memory in the YAML reader", 0};
      return false;
    }
    if (!builder.Take(parser.event())) {
      fault = builder.fault();
      return false;
    }
    // Tested after Take, which still needs the stream's end to set the start line of a text
    // without a document.
    if (parser.event().type == YAML_STREAM_END_EVENT) break;
  }
  // Set only on success, so a failed Read leaves no root to a half-built tree.
  root_ = builder.root();
  explicit_start_ = builder.explicit_start();
  start_line_ = builder.start_line();
  return true;
}

}  // namespace rimag::cli
