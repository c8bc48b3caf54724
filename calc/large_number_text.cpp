#include "calc/large_number_text.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <dragonbox/dragonbox.h>

#include "calc/bit_cast.h"

namespace rimag {

namespace {

struct DoubleParts {
  bool negative;
  int binary_exponent;        // of the significand's lowest bit: |x| = significand 2^exponent
  std::uint64_t significand;  // with its implicit bit, for normal numbers
};

// Only for finite x of at least 1 in magnitude, which are normal.
DoubleParts Split(double x) {
  const auto bits = BitCast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  return {(bits >> 63) != 0, biased - 1075,
          (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52)};
}

char* WriteNonFinite(double x, char* out) {
  if (std::signbit(x)) *out++ = '-';
  const char* text = std::isnan(x) ? "nan" : "inf";
  std::memcpy(out, text, 3);
  return out + 3;
}

// The decimal digits of `n`, without leading zeros ("0" for zero).
char* WriteUnsigned(std::uint64_t n, char* out) {
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

// significand 2^exponent, exponent >= 0, with all its digits: a number of up to 309 digits
// held in base 10^9, little end first, and doubled 29 bits at a time (a limb below 10^9 times
// 2^29 with a carry stays below 2^64).
char* WriteWholeNumber(std::uint64_t significand, int exponent, char* out) {
  constexpr std::uint64_t kBase = 1'000'000'000;
  constexpr int kStep = 29;
  std::array<std::uint64_t, 36> limbs{};
  std::size_t used = 0;
  for (std::uint64_t rest = significand; rest != 0; rest /= kBase) limbs[used++] = rest % kBase;
  while (exponent > 0) {
    const int shift = exponent < kStep ? exponent : kStep;
    exponent -= shift;
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < used; ++k) {
      const std::uint64_t product = (limbs[k] << shift) + carry;
      limbs[k] = product % kBase;
      carry = product / kBase;
    }
    for (; carry != 0; carry /= kBase) limbs[used++] = carry % kBase;
  }
  out = WriteUnsigned(limbs[used - 1], out);
  for (std::size_t k = used - 1; k-- > 0;) {
    for (std::uint64_t place = kBase / 10; place != 0; place /= 10) {
      *out++ = static_cast<char>('0' + limbs[k] / place % 10);
    }
  }
  return out;
}

}  // namespace

// std::to_chars chooses the shorter of the two forms, the fixed one on a tie; in the fixed form
// a double from 2^53 on is shown as the whole number it is, not as its shortest digits padded
// with zeros. Both forms have the same first digit's exponent, so their lengths follow from
// the shortest digits alone.
std::size_t WriteShortestLarge(double x, char* const out) {
  if (!std::isfinite(x)) return static_cast<std::size_t>(WriteNonFinite(x, out) - out);
  namespace policy = jkj::dragonbox::policy;
  const auto decimal =
      jkj::dragonbox::to_decimal(x, policy::sign::ignore, policy::trailing_zero::remove);
  char digits[20];
  const int count = static_cast<int>(WriteUnsigned(decimal.significand, digits) - digits);
  const int exponent = decimal.exponent + count - 1;  // of the first digit, at least 15
  const int exponent_length = (count > 1 ? count + 1 : count) + 2 + (exponent >= 100 ? 3 : 2);
  const int fixed_length = exponent + 1;

  char* end = out;
  if (std::signbit(x)) *end++ = '-';
  if (fixed_length <= exponent_length) {
    const DoubleParts parts = Split(x);
    end = WriteWholeNumber(parts.significand, parts.binary_exponent, end);
  } else {
    *end++ = digits[0];
    if (count > 1) {
      *end++ = '.';
      std::memcpy(end, digits + 1, static_cast<std::size_t>(count - 1));
      end += count - 1;
    }
    *end++ = 'e';
    *end++ = '+';
    end = WriteUnsigned(static_cast<std::uint64_t>(exponent), end);  // two or three digits
  }
  return static_cast<std::size_t>(end - out);
}

// From 2^43 on a double has at most 9 bits below the point: |x| 1000 = significand 1000 /
// 2^shift exactly, with significand 1000 below 2^63, so one shift and the bits it drops give the
// rounding. From 2^52 on it is a whole number, written with all its digits and three zeros.
std::size_t WriteThousandthsLarge(double x, char* const out) {
  if (!std::isfinite(x)) return static_cast<std::size_t>(WriteNonFinite(x, out) - out);
  const DoubleParts parts = Split(x);
  char* end = out;
  if (parts.negative) *end++ = '-';
  if (parts.binary_exponent >= 0) {
    end = WriteWholeNumber(parts.significand, parts.binary_exponent, end);
    std::memcpy(end, ".000", 4);
    return static_cast<std::size_t>(end + 4 - out);
  }
  const int shift = -parts.binary_exponent;
  const std::uint64_t scaled = parts.significand * 1000;
  std::uint64_t thousandths = scaled >> shift;
  const std::uint64_t dropped = scaled & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  if (dropped > half || (dropped == half && thousandths % 2 != 0)) ++thousandths;
  end = WriteUnsigned(thousandths / 1000, end);
  const auto decimals = static_cast<unsigned>(thousandths % 1000);
  *end++ = '.';
  *end++ = static_cast<char>('0' + decimals / 100);
  *end++ = static_cast<char>('0' + decimals / 10 % 10);
  *end++ = static_cast<char>('0' + decimals % 10);
  return static_cast<std::size_t>(end - out);
}

}  // namespace rimag
