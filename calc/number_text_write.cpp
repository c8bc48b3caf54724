#include "calc/number_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "calc/everyday_number_text.h"

namespace rimag {

NumberText::NumberText(double x) : size_(WriteShortestEveryday(x, chars_.data())) {
  static_assert(std::tuple_size_v<decltype(chars_)> >= kEverydayTextRoom);
  if (size_ != 0) return;
  const auto result = std::to_chars(chars_.data(), chars_.data() + chars_.size(), x);
  size_ = static_cast<std::size_t>(result.ptr - chars_.data());
}

std::string NumberToText(double x) {
  return std::string(NumberText(x).view());
}

ColumnText::ColumnText(double x) : size_(WriteThousandthsEveryday(x, chars_.data())) {
  static_assert(std::tuple_size_v<decltype(chars_)> >= kEverydayTextRoom);
  if (size_ == 0) {
    const auto result =
        std::to_chars(chars_.data(), chars_.data() + chars_.size(), x, std::chars_format::fixed, 3);
    size_ = static_cast<std::size_t>(result.ptr - chars_.data());
  }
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

std::string NumberToColumnText(double x) {
  return std::string(ColumnText(x).view());
}

double IntegerPart(double x) {
  return std::floor(x);
}

}  // namespace rimag
