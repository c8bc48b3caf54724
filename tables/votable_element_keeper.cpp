/*
 * Stores selected XML elements as flat lists of start, text and end nodes, one list for each
 * place. StartKept picks the list and notes where the element begins, then Start, Text and End
 * append to it until End sees the starting depth again. Count charges nodes against shared totals,
 * and a node past a limit makes Drop remove the whole element.
 */
#include "tables/votable_element_keeper.h"

namespace rimag::cli {

namespace {

// What a node costs to hold: its strings and the structures that hold them.
std::size_t NodeBytes(const VotableNode& node) {
  std::size_t bytes = sizeof(VotableNode) + node.text.size();
  for (const auto& [name, value] : node.attributes) {
    bytes += sizeof(std::pair<std::string, std::string>) + name.size() + value.size();
  }
  return bytes;
}

VotableNode StartNode(std::string_view name, const XML_Char** attributes) {
  VotableNode node{VotableNode::Kind::kStart, std::string(name)};
  for (int k = 0; attributes[k]; k += 2) {
    // A prefixed attribute (xsi:..., xmlns:...) or a namespace declaration: the output
    // declares no namespace but its own.
    const std::string_view attribute = attributes[k];
    if (attribute == "xmlns" || attribute.find(':') != std::string_view::npos) continue;
    node.attributes.emplace_back(attributes[k], attributes[k + 1]);
  }
  return node;
}

}  // namespace

void VotableElementKeeper::StartKept(Place place, std::string_view name,
                                     const XML_Char** attributes, int depth) {
  switch (place) {
    case Place::kDocument:
      nodes_ = &document_.document_level;
      break;
    case Place::kResource:
      nodes_ = &document_.resource_level;
      break;
    case Place::kTable:
      nodes_ = &document_.table_level;
      break;
  }
  root_depth_ = depth;
  // Noted before the first node goes in, so that Drop can cut the list back to exactly here.
  root_start_ = Nodes().size();
  dropping_ = full_;
  Start(name, attributes);
}

void VotableElementKeeper::Start(std::string_view name, const XML_Char** attributes) {
  if (dropping_) return;
  VotableNode node = StartNode(name, attributes);
  ++elements_;
  if (Count(node)) Nodes().push_back(std::move(node));
}

void VotableElementKeeper::Text(std::string_view text) {
  if (dropping_) return;
  // Adjacent pieces of text join into one node; back() exists because the element's start node is
  // already in.
  if (Nodes().back().kind != VotableNode::Kind::kText) {
    VotableNode node{VotableNode::Kind::kText, {}};
    if (!Count(node)) return;
    Nodes().push_back(std::move(node));
  }
  // bytes_ never exceeds the limit, so this subtraction cannot wrap, as a sum might.
  if (text.size() > kMaxVotableKeptBytes - bytes_) {
    Drop();
    return;
  }
  bytes_ += text.size();
  Nodes().back().text.append(text);
}

void VotableElementKeeper::End(std::string_view name, int depth) {
  if (!dropping_) {
    VotableNode node{VotableNode::Kind::kEnd, std::string(name)};
    if (Count(node)) Nodes().push_back(std::move(node));
  }
  // Reached while dropping too, or keeping() would stay true and swallow the rest of the document.
  if (depth == root_depth_) {
    root_depth_ = -1;
    dropping_ = false;
  }
}

bool VotableElementKeeper::Count(const VotableNode& node) {
  const std::size_t bytes = NodeBytes(node);
  if (elements_ > kMaxVotableKeptElements || bytes > kMaxVotableKeptBytes - bytes_) {
    Drop();
    return false;
  }
  bytes_ += bytes;
  return true;
}

void VotableElementKeeper::Drop() {
  // The node that failed was never charged or stored, so only stored ones are refunded.
  for (std::size_t k = root_start_; k < Nodes().size(); ++k) bytes_ -= NodeBytes(Nodes()[k]);
  Nodes().resize(root_start_);
  dropping_ = true;
  full_ = true;
}

void VotableElementKeeper::DropResourceSince(std::size_t mark) {
  VotableNodes& nodes = document_.resource_level;
  // With mark 5 and 9 nodes, nodes 5 to 8 are refunded; full_ stays as it was.
  for (std::size_t k = mark; k < nodes.size(); ++k) {
    bytes_ -= NodeBytes(nodes[k]);
    if (nodes[k].kind == VotableNode::Kind::kStart) --elements_;
  }
  nodes.resize(mark);
}

}  // namespace rimag::cli
