#include "calc/number_text.h"

#include <array>
#include <cmath>
#include <string>

#include "calc/everyday_number_text.h"
#include "calc/large_number_text.h"

namespace rimag {

NumberText::NumberText(double x) : size_(WriteShortestEveryday(x, chars_.data())) {
  static_assert(std::tuple_size_v<decltype(chars_)> >= kEverydayTextRoom);
  static_assert(std::tuple_size_v<decltype(chars_)> >= kLargeShortestRoom);
  if (size_ == 0) size_ = WriteShortestLarge(x, chars_.data());
}

std::string NumberToText(double x) {
  return std::string(NumberText(x).view());
}

ColumnText::ColumnText(double x) : size_(WriteThousandthsEveryday(x, chars_.data())) {
  static_assert(std::tuple_size_v<decltype(chars_)> >= kEverydayTextRoom);
  static_assert(std::tuple_size_v<decltype(chars_)> >= kLargeThousandthsRoom);
  if (size_ == 0) size_ = WriteThousandthsLarge(x, chars_.data());
  // Three decimals put the full stop fourth from the end; "inf" and "nan" have none.
  if (size_ >= 4 && chars_[size_ - 4] == '.') {
    while (chars_[size_ - 1] == '0') --size_;
    if (chars_[size_ - 1] == '.') --size_;
  }
  if (size_ == 2 && chars_[0] == '-' && chars_[1] == '0') {
    chars_[0] = '0';
    size_ = 1;
  }
}

// Below 1e9 in magnitude x * 1000 is below 2^40 and rounds with an error under 2^-13, so for
// the double x nearest to n/1000 the product lies within a ten-thousandth of n and rounds to
// it: the test finds every such x. Its exact value lies within half its unit in the last place
// (at most 2^-24) of n/1000, far inside the half thousandth that three decimals round by, so
// the text is n/1000 exactly, and reading it gives the double nearest to n/1000: x.
bool ColumnTextValue(double x, double& value) {
  constexpr double kExactLimit = 1e9;
  if (!(std::abs(x) < kExactLimit)) return false;
  if (std::nearbyint(x * 1000) / 1000 != x) return false;
  value = x == 0 ? 0.0 : x;
  return true;
}

std::string NumberToColumnText(double x) {
  return std::string(ColumnText(x).view());
}

}  // namespace rimag
