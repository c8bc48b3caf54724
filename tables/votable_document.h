// What a VOTable output keeps of the document its table was read from, beyond the FIELDs: the
// version, and the elements around the table that FIELDs and one another refer to (COOSYS,
// TIMESYS, GROUP with its FIELDref and PARAMref, PARAM with its DESCRIPTION and VALUES), each
// where the input had it. The reader fills it (VotableReader::document()); the writer writes it
// back (VotableWriter), leaving out what refers to anything it does not write.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace rimag::cli {

using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

// Kept elements as the parser reported them, in document order: an element's start (its local
// name and attributes), the text in it, its end. A flat list needs no recursion to write back.
struct VotableNode {
  enum class Kind { kStart, kText, kEnd };
  Kind kind = Kind::kStart;
  std::string text;  // the element's name for kStart and kEnd, the characters for kText
  XmlAttributes attributes = {};  // of a kStart
  friend bool operator==(const VotableNode&, const VotableNode&) = default;
};
using VotableNodes = std::vector<VotableNode>;

struct VotableDocument {
  std::string version;  // the VOTABLE's version attribute as written, "" when it has none
  // COOSYS, TIMESYS, GROUP and PARAM children of the VOTABLE, and the COOSYS and PARAM of a
  // DEFINITIONS in it (VOTable 1.0's place for them, which later versions give up).
  VotableNodes document_level = {};
  // COOSYS, TIMESYS, GROUP and PARAM children of the RESOURCEs that hold the table, the
  // outermost first.
  VotableNodes resource_level = {};
  // GROUP and PARAM children of the TABLE.
  VotableNodes table_level = {};
  friend bool operator==(const VotableDocument&, const VotableDocument&) = default;
};

}  // namespace rimag::cli
