// The conversions between a field's text and a double.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace rimag {

enum class NumberTextStatus { kNumber, kNotANumber, kOverflow };

struct NumberReading {
  NumberTextStatus status;
  double value;  // the number read, when status is kNumber
};

// Reads a field's text without raising a failure. Blanks around the number (ASCII blank, tab,
// CR and LF, U+00A0, U+3000) are ignored and the empty text is 0. Fullwidth digits, full stop,
// plus and hyphen-minus, the fullwidth exponent letters E and e, and the minus sign U+2212 read
// as their ASCII forms. The number is an
// optional sign, digits with an optional full stop and further digits (or a full stop and
// digits), and an optional exponent; its value is the double nearest to the text. A value
// beyond the range of a double is kOverflow; one below the smallest subnormal reads as 0.
// Linear in the length of the text.
[[nodiscard]] NumberReading ReadNumberText(std::string_view text) noexcept;

// ReadNumberText, raising RunTimeFailure (not a number or overflow, with the text) where it
// finds no number.
double TextToNumber(std::string_view text);

// The shortest text that reads back as exactly `x`: full stop, ASCII minus, an exponent for very
// large or small values ("1e+20"), never dependent on the locale.
std::string NumberToText(double x);

// NumberToText without an allocation, for callers that write many numbers.
class NumberText {
 public:
  explicit NumberText(double x);
  std::string_view view() const { return {chars_.data(), size_}; }

 private:
  // The longest shortest form of a double, "-2.2250738585072014e-308", is 24 characters; the
  // writer of everyday values wants more room.
  std::array<char, 48> chars_;
  std::size_t size_;
};

// The combined column's form: fixed notation with at most three decimals, trailing zeros and a
// trailing full stop dropped ("9.247", "5", "-0.753"), never "-0" and never an exponent.
std::string NumberToColumnText(double x);

// The value the combined column's text of `x` reads as, told without writing the text, into
// `value`: for a thousandth (x the double nearest to n/1000 for an integer n) below 1e9 in
// magnitude, whose text is n/1000 written exactly, `x` itself (0 for -0, written "0"). False,
// with `value` left alone, for any other x: there the text must be written and read.
bool ColumnTextValue(double x, double& value);

// NumberToColumnText without an allocation.
class ColumnText {
 public:
  explicit ColumnText(double x);
  std::string_view view() const { return {chars_.data(), size_}; }

 private:
  // Fixed notation of the largest double: 309 digits, sign, full stop and three decimals.
  std::array<char, 320> chars_;
  std::size_t size_;
};

}  // namespace rimag
