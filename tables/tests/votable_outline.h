// Kept VOTable elements as one line of text, for the tests to compare: an element as its name
// with its attributes in brackets, its text in quotes, its end as /name.
#pragma once

#include <string>

#include "tables/votable_document.h"

namespace rimag::cli::test {

inline std::string Outline(const VotableNodes& nodes) {
  std::string text;
  for (const VotableNode& node : nodes) {
    if (!text.empty()) text += ' ';
    switch (node.kind) {
      case VotableNode::Kind::kStart:
        text += node.text + '(';
        for (const auto& [name, value] : node.attributes) {
          if (text.back() != '(') text += ',';
          text += name + '=' + value;
        }
        text += ')';
        break;
      case VotableNode::Kind::kText:
        text += '"' + node.text + '"';
        break;
      case VotableNode::Kind::kEnd:
        text += '/' + node.text;
        break;
    }
  }
  return text;
}

}  // namespace rimag::cli::test
