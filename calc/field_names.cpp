#include "calc/field_names.h"

#include <array>
#include <cstddef>

#include "calc/field_map.h"
#include "calc/field_store.h"

namespace rimag {

namespace {

// Every box of the window's rows, with its column's name and its row's quantity.
constexpr std::array<FieldDescription, kFieldCount> kDescriptions = [] {
  std::array<FieldDescription, kFieldCount> descriptions{};
  for (const FieldRow& row : kFieldRows) {
    for (std::size_t column = 0; column < row.fields.size(); ++column) {
      if (row.fields[column] == kNoField) continue;
      descriptions[row.fields[column] - 1] = {kColumnNames[column], row.quantity};
    }
  }
  return descriptions;
}();

static_assert(
    [] {
      for (const FieldDescription& description : kDescriptions) {
        if (description.row.empty()) return false;
      }
      return true;
    }(),
    "every field stands in one of the window's rows");

}  // namespace

FieldDescription DescribeField(int field) {
  RequireFieldNumber(field);
  return kDescriptions[field - 1];
}

std::string FieldLabel(int field) {
  const FieldDescription description = DescribeField(field);
  std::string row(description.row);
  // "Ic (2.36)" reads as "Ic 2.36" inside the parentheses of the label.
  if (const auto open = row.find(" ("); open != std::string::npos) {
    row = row.substr(0, open) + " " + row.substr(open + 2, row.size() - open - 3);
  }
  return "Text" + std::to_string(field) + " (" + std::string(description.column) + ", " + row + ")";
}

}  // namespace rimag
