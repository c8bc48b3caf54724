/*
 * Turns binary numbers into their shortest texts and does exact arithmetic on decimal ones. A
 * float32 reaches its text through its own shortest digits, and a scaled integer through a product
 * and a sum of digit strings, so no binary rounding enters on the way. Both paths end in the same
 * layout helper, which needs digits without leading or trailing zeros. Normalise keeps decimal
 * values in that form, and the operators, the equality and the text all rely on it.
 */
#include "tables/binary_number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <dragonbox/dragonbox.h>

#include "calc/number_text.h"

namespace rimag::cli {

namespace {

// Parse takes its limits from this: at most 800 significant digits, a written exponent of at most
// 400 either way, and a last digit between 10^-1200 and 10^400.
constexpr int kMaxExponent = 400;

// Lays out significant digits (no leading or trailing zeros) times 10^exponent as std::to_chars
// lays out the shortest text of a number: fixed notation or exponent form, whichever is
// shorter, fixed on a tie.
std::string ShortestLayout(bool negative, std::string_view digits, int exponent) {
  const int count = static_cast<int>(digits.size());
  const int whole = count + exponent;  // digits before the point, if above 0
  const int first_exponent = whole - 1;
  const int magnitude = std::abs(first_exponent);
  // Mantissa, its point if it has more than one digit, "e" and a sign, then the power's digits,
  // padded to two. The minus sign of a number is left out of both lengths, as it adds the same to
  // each.
  const int exponent_length = (count > 1 ? count + 1 : count) + 2 + (magnitude >= 100 ? 3 : 2);
  // Digits "91" with exponent -1 give whole 1 and length 3, "9.1". Digit "1" with exponent -3
  // gives 5, "0.001", which ties with "1e-03" and so stays fixed; exponent -4 gives 6 against 5
  // and becomes "1e-04".
  const int fixed_length = exponent >= 0 ? whole : whole > 0 ? count + 1 : 2 - exponent;
  std::string text = negative ? "-" : "";
  if (fixed_length > exponent_length) {
    text += digits[0];
    if (count > 1) {
      text += '.';
      text.append(digits.substr(1));
    }
    char power[16];
    std::snprintf(power, sizeof power, "e%c%02d", first_exponent < 0 ? '-' : '+', magnitude);
    text += power;
  } else if (exponent >= 0) {
    text.append(digits);
    text.append(static_cast<std::size_t>(exponent), '0');
  } else if (whole > 0) {
    text.append(digits.substr(0, static_cast<std::size_t>(whole)));
    text += '.';
    text.append(digits.substr(static_cast<std::size_t>(whole)));
  } else {
    text += "0.";
    text.append(static_cast<std::size_t>(-whole), '0');
    text.append(digits);
  }
  return text;
}

}  // namespace

// Dragonbox gives the float's shortest digits, without trailing zeros; they are laid out as
// the shortest text of any double is, so that the text reads, as a double, as the double
// nearest to those digits.
std::string Float32Text(float x) {
  // Zero, infinities and NaN have no shortest digits for Dragonbox to find, so they take the
  // double's text.
  if (!std::isfinite(x) || x == 0) return NumberToText(static_cast<double>(x));
  // For 9.1f this is 91 and -1, where the float widened to double would show 9.100000381469727.
  // The sign is dropped here and put back from signbit.
  const auto decimal = jkj::dragonbox::to_decimal(x, jkj::dragonbox::policy::sign::ignore);
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, decimal.significand).ptr;
  return ShortestLayout(std::signbit(x),
                        std::string_view(digits, static_cast<std::size_t>(end - digits)),
                        decimal.exponent);
}

std::optional<std::string> Float32TextOfDecimal(std::string_view text) {
  // from_chars reads no plus sign, which XML's and the formats' decimals may have.
  const std::string_view unsigned_text =
      text.starts_with('+') && !text.substr(1).starts_with('-') ? text.substr(1) : text;
  // Parsed straight into a float: going through a double would round twice and could end on a
  // neighbouring float.
  float x = 0;
  const char* end = unsigned_text.data() + unsigned_text.size();
  const auto [stop, error] = std::from_chars(unsigned_text.data(), end, x);
  // from_chars stops quietly at trailing characters and accepts "inf" and "nan", hence the checks
  // on the end and on finiteness.
  if (unsigned_text.empty() || error != std::errc() || stop != end || !std::isfinite(x)) {
    return std::nullopt;
  }
  return Float32Text(x);
}

std::string Float64Text(double x) {
  return NumberToText(x);
}

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  Decimal d;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative_ = text[i++] == '-';
  bool any_digit = false;
  bool after_point = false;
  int point_shift = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      any_digit = true;
      // Leading zeros are not stored, but those after the point still move it: "0.05" keeps "5"
      // with a shift of -2.
      if (!d.digits_.empty() || c != '0') d.digits_.push_back(c);
      if (after_point) --point_shift;
      if (d.digits_.size() > 2 * kMaxExponent) return std::nullopt;
    } else if (c == '.' && !after_point) {
      after_point = true;
    } else {
      break;
    }
  }
  // Refuses texts such as "", "-", "." and "e5".
  if (!any_digit) return std::nullopt;
  long exponent = 0;
  if (i < text.size()) {
    const char e = text[i++];
    if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return std::nullopt;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      exponent = exponent * 10 + (text[i] - '0');
      // Checked after each digit, so a long run of digits cannot overflow the exponent.
      if (exponent > kMaxExponent) return std::nullopt;
    }
    if (negative) exponent = -exponent;
  }
  // "1.0D-3" has digits "10", exponent -3 and shift -1, so 10 × 10^-4, which Normalise makes 1 ×
  // 10^-3. The range is tested after that, since dropping trailing zeros raises the exponent.
  d.exponent_ = static_cast<int>(exponent) + point_shift;
  d.Normalise();
  if (!d.is_zero() && (d.exponent_ < -3 * kMaxExponent || d.exponent_ > kMaxExponent)) {
    return std::nullopt;
  }
  return d;
}

Decimal Decimal::FromUnsigned(std::uint64_t n) {
  Decimal d;
  d.digits_ = std::to_string(n);
  d.Normalise();
  return d;
}

Decimal Decimal::FromInteger(std::int64_t n) {
  // The magnitude as unsigned, which holds that of the most negative value too.
  const std::uint64_t magnitude =
      n < 0 ? ~static_cast<std::uint64_t>(n) + 1 : static_cast<std::uint64_t>(n);
  Decimal d = FromUnsigned(magnitude);
  d.negative_ = n < 0;
  return d;
}

Decimal Decimal::Negated() const {
  Decimal d = *this;
  // Zero keeps no sign, so that the memberwise equality knows only one zero.
  if (!d.is_zero()) d.negative_ = !d.negative_;
  return d;
}

std::optional<std::int64_t> Decimal::ToInteger() const {
  if (is_zero()) return 0;
  // With no trailing zeros stored, a negative exponent means a fractional part.
  if (exponent_ < 0 || digits_.size() + static_cast<std::size_t>(exponent_) > 19) {
    return std::nullopt;
  }
  // The magnitude as unsigned (19 digits fit), then the sign within the range of int64.
  std::uint64_t magnitude = 0;
  for (const char c : digits_) magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
  for (int k = 0; k < exponent_; ++k) {
    if (magnitude > UINT64_MAX / 10) return std::nullopt;
    magnitude *= 10;
  }
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  if (negative_) {
    if (magnitude > kLimit) return std::nullopt;
    // 2^63 is in range only as a negative number, and is returned apart because its positive
    // counterpart does not fit in int64.
    return magnitude == kLimit ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude >= kLimit) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

double Decimal::ToDouble() const {
  const std::string text = Text();
  double x = 0;
  std::from_chars(text.data(), text.data() + text.size(), x);
  return x;
}

// Restores the class's one form for each value: "09100" with exponent 0 becomes "91" with exponent
// 2, and all zeros become the empty, unsigned zero.
void Decimal::Normalise() {
  const auto first = digits_.find_first_not_of('0');
  if (first == std::string::npos) {
    digits_.clear();
    negative_ = false;
    exponent_ = 0;
    return;
  }
  digits_.erase(0, first);
  const auto last = digits_.find_last_not_of('0');
  exponent_ += static_cast<int>(digits_.size() - 1 - last);
  digits_.resize(last + 1);
}

Decimal operator*(const Decimal& a, const Decimal& b) {
  Decimal product;
  if (a.is_zero() || b.is_zero()) return product;
  // Schoolbook multiplication, least significant digit first.
  std::vector<int> sums(a.digits_.size() + b.digits_.size(), 0);
  for (std::size_t i = 0; i < a.digits_.size(); ++i) {
    const int x = a.digits_[a.digits_.size() - 1 - i] - '0';
    for (std::size_t j = 0; j < b.digits_.size(); ++j) {
      // Columns are summed first and carried afterwards: 12 × 34 gives 8, 10, 3, 0, then 8, 0, 4,
      // 0, read backwards as "0408". Normalise removes the leading zero.
      sums[i + j] += x * (b.digits_[b.digits_.size() - 1 - j] - '0');
    }
  }
  int carry = 0;
  for (int& s : sums) {
    s += carry;
    carry = s / 10;
    s %= 10;
  }
  product.digits_.reserve(sums.size());
  for (auto it = sums.rbegin(); it != sums.rend(); ++it) {
    product.digits_.push_back(static_cast<char>('0' + *it));
  }
  product.negative_ = a.negative_ != b.negative_;
  product.exponent_ = a.exponent_ + b.exponent_;
  product.Normalise();
  return product;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  if (a.is_zero()) return b;
  if (b.is_zero()) return a;
  // Both as digit vectors aligned on the lower exponent, least significant first.
  const int low = std::min(a.exponent_, b.exponent_);
  auto aligned = [low](const Decimal& d) {
    // Zeros fill the places below the number's last digit: for 9.1 + 5 the lower exponent is -1,
    // giving {1, 9} and {0, 5}, whose sum is 141 × 10^-1.
    std::vector<int> v(static_cast<std::size_t>(d.exponent_ - low), 0);
    for (auto it = d.digits_.rbegin(); it != d.digits_.rend(); ++it) v.push_back(*it - '0');
    return v;
  };
  std::vector<int> x = aligned(a);
  std::vector<int> y = aligned(b);
  // One place more for a last carry; the equal lengths are also what lets the comparison below
  // order the magnitudes.
  const std::size_t size = std::max(x.size(), y.size()) + 1;
  x.resize(size, 0);
  y.resize(size, 0);
  Decimal sum;
  sum.exponent_ = low;
  if (a.negative_ == b.negative_) {
    int carry = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const int s = x[i] + y[i] + carry;
      x[i] = s % 10;
      carry = s / 10;
    }
    sum.negative_ = a.negative_;
  } else {
    // The difference of the magnitudes, the larger first; the sign is the larger's.
    const bool x_larger = !std::lexicographical_compare(x.rbegin(), x.rend(), y.rbegin(), y.rend());
    // The subtraction needs the larger on top, or a borrow would be left over. The sign comes from
    // x_larger, as x may now hold b's digits; equal magnitudes end as zero, whose sign Normalise
    // clears.
    if (!x_larger) std::swap(x, y);
    int borrow = 0;
    for (std::size_t i = 0; i < size; ++i) {
      int s = x[i] - y[i] - borrow;
      borrow = s < 0 ? 1 : 0;
      x[i] = s + 10 * borrow;
    }
    sum.negative_ = x_larger ? a.negative_ : b.negative_;
  }
  for (auto it = x.rbegin(); it != x.rend(); ++it)
    sum.digits_.push_back(static_cast<char>('0' + *it));
  sum.Normalise();
  return sum;
}

std::string Decimal::Text() const {
  // The layout reads the first digit, which zero does not have.
  if (is_zero()) return "0";
  return ShortestLayout(negative_, digits_, exponent_);
}

std::string ScaledText(const Decimal& raw, const Decimal& scale, const Decimal& zero) {
  // A shortcut only: the arithmetic is exact, so multiplying by one and adding zero would give the
  // same text.
  if (scale.is_one() && zero.is_zero()) return raw.Text();
  return (raw * scale + zero).Text();
}

}  // namespace rimag::cli
