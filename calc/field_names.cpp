#include "calc/field_names.h"

#include <array>

#include "calc/field_store.h"

namespace rimag {

namespace {

constexpr std::string_view kStar1 = "Star 1";
constexpr std::string_view kStar2 = "Star 2";
constexpr std::string_view kCombined = "合成等級";

constexpr std::array<FieldDescription, kFieldCount> kDescriptions{{
    {kStar1, "V"},
    {kStar1, "B"},
    {kStar1, "B-V"},
    {kStar1, "R"},
    {kStar1, "I"},
    {kStar2, "V"},
    {kStar2, "B"},
    {kStar2, "B-V"},
    {kStar2, "R"},
    {kStar2, "I"},
    {kCombined, "V"},
    {kCombined, "B"},
    {kCombined, "R"},
    {kCombined, "I"},
    {kStar1, "Ic (2.36)"},
    {kStar2, "Ic (2.36)"},
    {kStar1, "Ic (B-V=V-Ic)"},
    {kStar2, "Ic (B-V=V-Ic)"},
    {kCombined, "Ic (B-V=V-Ic)"},
    {kStar1, "Rc"},
    {kStar2, "Rc"},
    {kCombined, "Rc"},
    {kStar1, "U"},
    {kStar2, "U"},
    {kCombined, "U"},
}};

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
