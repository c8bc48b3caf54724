// Keeps, while a VOTable is read, the elements around its table that a VOTable output writes
// back (votable_document.h): each is kept whole, its descendants, attributes and text, or not at
// all. The reader says where each starts; the keeper holds them, bounded by
// kMaxVotableKeptElements and kMaxVotableKeptBytes (names, attributes and text). An element that
// would pass either limit is left out, and so is every one after it: the output then leaves out
// what refers to them. Attributes of another namespace (with a prefix, xsi:type say) are left out,
// as the output declares no other namespace.
#pragma once

#include <cstddef>
#include <string_view>

#include <expat.h>

#include "tables/votable_document.h"
#include "tables/votable_reader.h"  // its limits

namespace rimag::cli {

class VotableElementKeeper {
 public:
  enum class Place { kDocument, kResource, kTable };

  VotableElementKeeper() = default;
  VotableElementKeeper(const VotableElementKeeper&) = delete;
  VotableElementKeeper& operator=(const VotableElementKeeper&) = delete;

  // True between a kept element's start and its end: what comes then belongs to it.
  bool keeping() const { return root_depth_ >= 0; }

  // An element to keep whole starts, at `depth`.
  void StartKept(Place place, std::string_view name, const XML_Char** attributes, int depth);
  // Inside a kept element: a child starts, text comes, an element at `depth` ends.
  void Start(std::string_view name, const XML_Char** attributes);
  void Text(std::string_view text);
  void End(std::string_view name, int depth);

  // What RESOURCEs have kept so far; a RESOURCE that ends without the table gives back what
  // it kept since its start.
  std::size_t ResourceMark() const { return document_.resource_level.size(); }
  void DropResourceSince(std::size_t mark);

  VotableDocument& document() { return document_; }
  const VotableDocument& document() const { return document_; }

 private:
  // Counts what a node holds; false past a limit, the kept element then being dropped.
  bool Count(const VotableNode& node);
  void Drop();
  VotableNodes& Nodes() { return *nodes_; }

  VotableDocument document_;
  VotableNodes* nodes_ = nullptr;  // where the element being kept goes
  std::size_t root_start_ = 0;     // its first node there
  int root_depth_ = -1;
  bool dropping_ = false;  // the element being kept passed a limit: the rest of it is skipped
  bool full_ = false;      // a limit was passed: nothing more is kept
  std::size_t elements_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace rimag::cli
