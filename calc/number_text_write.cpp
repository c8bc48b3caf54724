#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "calc/number_text.h"

namespace rimag {

NumberText::NumberText(double x) {
  const auto result = std::to_chars(chars_.data(), chars_.data() + chars_.size(), x);
  size_ = static_cast<std::size_t>(result.ptr - chars_.data());
}

std::string NumberToText(double x) {
  return std::string(NumberText(x).view());
}

std::string NumberToColumnText(double x) {
  // Fixed notation of the largest double: 309 digits, sign, full stop and three decimals.
  std::array<char, 320> buffer;
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed, 3);
  std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  if (text.find('.') != std::string_view::npos) {
    while (text.ends_with('0')) text.remove_suffix(1);
    if (text.ends_with('.')) text.remove_suffix(1);
  }
  if (text == "-0") text = "0";
  return std::string(text);
}

double IntegerPart(double x) {
  return std::floor(x);
}

}  // namespace rimag
