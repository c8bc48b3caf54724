// What each of the 25 fields holds, in the words of the window, for messages and screen readers.
#pragma once

#include <string>
#include <string_view>

namespace rimag {

struct FieldDescription {
  std::string_view column;  // "Star 1", "Star 2" or "合成等級" (combined magnitude)
  std::string_view row;     // "V", "B", "B-V", "R", "I", "Rc", "U", "Ic (B-V=V-Ic)", "Ic (2.36)"
};

FieldDescription DescribeField(int field);

// "Text17 (Star 1, Ic B-V=V-Ic)": the field's name and what it holds.
std::string FieldLabel(int field);

}  // namespace rimag
