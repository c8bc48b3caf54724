// The texts of numbers stored in binary: a float32 as its own shortest text, and a scaled
// integer (raw × scale + zero, scale and zero given as decimal texts) worked out exactly in
// decimal, so that what a catalogue stored as millimag 9100 with scale 0.001 reads "9.1".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rimag::cli {

// The shortest text that reads back, as a float32, as exactly `x`, in the layout of
// NumberToText ("9.1", "-0", "1e+20", "inf", "nan"). As a double that text reads as the
// double nearest to the catalogue's printed digits, not as the float widened.
std::string Float32Text(float x);

// A decimal text read as a float32 (rounded once, to the nearest), then as Float32Text: how a
// float32 column's cell written in decimal is read, with as many digits as its writer gave
// ("1.9844633198665624" and "1.9844634" are both "1.9844634"). Nullopt for a text that is no
// finite number in float32's range (the reader keeps it as it stands): a fault, an infinity,
// NaN, or beyond float32's range.
std::optional<std::string> Float32TextOfDecimal(std::string_view text);

// The shortest text of a double, as NumberToText.
std::string Float64Text(double x);

// An exact decimal number: sign × digits × 10^exponent.
class Decimal {
 public:
  Decimal() = default;
  // Reads a decimal text: optional sign, digits with an optional full stop, optional exponent
  // (as FITS writes keyword values, "1.0E-3" and "1.0D-3" both). Nothing else, no blanks, and
  // no exponent beyond ±400, which keeps every product and sum of such numbers short.
  [[nodiscard]] static std::optional<Decimal> Parse(std::string_view text);
  static Decimal FromInteger(std::int64_t n);
  static Decimal FromUnsigned(std::uint64_t n);

  bool is_zero() const { return digits_.empty(); }
  Decimal Negated() const;
  // The number as a 64-bit integer, when it is a whole number in that range.
  [[nodiscard]] std::optional<std::int64_t> ToInteger() const;
  // The double nearest to the number.
  double ToDouble() const;
  bool is_one() const { return !negative_ && digits_ == "1" && exponent_ == 0; }

  friend Decimal operator*(const Decimal& a, const Decimal& b);
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend bool operator==(const Decimal& a, const Decimal& b) = default;

  // The shortest exact text: fixed notation or exponent form, whichever is shorter (fixed on
  // a tie), as NumberToText lays numbers out; zero is "0".
  std::string Text() const;

 private:
  void Normalise();

  bool negative_ = false;
  std::string digits_;  // most significant first, no leading or trailing zeros; "" is zero
  int exponent_ = 0;    // of the last digit
};

// raw × scale + zero, exactly, as text. The scale and zero come from the file's keywords.
std::string ScaledText(const Decimal& raw, const Decimal& scale, const Decimal& zero);

}  // namespace rimag::cli
