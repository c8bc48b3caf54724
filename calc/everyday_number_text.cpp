#include "calc/everyday_number_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <dragonbox/dragonbox.h>

#include "calc/bit_cast.h"

namespace rimag {

namespace {

constexpr std::uint64_t kPowersOfTen[] = {1ULL,
                                          10ULL,
                                          100ULL,
                                          1000ULL,
                                          10000ULL,
                                          100000ULL,
                                          1000000ULL,
                                          10000000ULL,
                                          100000000ULL,
                                          1000000000ULL,
                                          10000000000ULL,
                                          100000000000ULL,
                                          1000000000000ULL,
                                          10000000000000ULL,
                                          100000000000000ULL,
                                          1000000000000000ULL,
                                          10000000000000000ULL,
                                          100000000000000000ULL,
                                          1000000000000000000ULL,
                                          10000000000000000000ULL};

struct DoubleParts {
  bool negative;
  int biased_exponent;     // 0 for zero and subnormals
  std::uint64_t fraction;  // the 52 stored bits of the significand
};

DoubleParts Split(double x) {
  const auto bits = BitCast<std::uint64_t>(x);
  return {(bits >> 63) != 0, static_cast<int>((bits >> 52) & 0x7FF), bits & ((1ULL << 52) - 1)};
}

// The number of decimal digits of `n` (1 for zero), from its bit length: 1233 / 4096 is just
// above log10(2).
int DigitCount(std::uint64_t n) {
  const int estimate = ((64 - std::countl_zero(n | 1)) * 1233) >> 12;
  return estimate + (n >= kPowersOfTen[estimate] || n == 0 ? 1 : 0);
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void WritePair(std::uint32_t pair, char* out) {
  std::memcpy(out, kDigitPairs + 2 * pair, 2);
}

// The digit writers below lay characters out in 64-bit words, lowest byte first.
static_assert(std::endian::native == std::endian::little, "the digit writers need little-endian");

// Eight digits of `n` below 10^8, all eight worked out side by side in one 64-bit word: two lanes
// of four digits, then four of two, then eight of one, each split by a multiplication that divides
// exactly for numbers that small (10486 / 2^20 for a hundredth below 10^4, 103 / 2^10 for a tenth
// below 100), the first digit in the lowest byte.
[[gnu::always_inline]] inline void WriteEightDigits(std::uint32_t n, char* out) {
  std::uint64_t lanes = (n / 10000) | (static_cast<std::uint64_t>(n % 10000) << 32);
  const std::uint64_t hundreds = ((lanes * 10486) >> 20) & 0x0000007F0000007FULL;
  lanes = hundreds | ((lanes - hundreds * 100) << 16);
  const std::uint64_t tens = ((lanes * 103) >> 10) & 0x000F000F000F000FULL;
  lanes = tens | ((lanes - tens * 10) << 8);
  lanes += 0x3030303030303030ULL;  // '0' in every byte
  std::memcpy(out, &lanes, sizeof lanes);
}

// Writes the `count` lowest decimal digits of `n`, leading zeros included: eight at a time from
// the right, then two at a time.
inline char* WriteDigits(std::uint64_t n, int count, char* out) {
  char* p = out + count;
  while (p - out >= 8) {
    p -= 8;
    WriteEightDigits(static_cast<std::uint32_t>(n % 100000000), p);
    n /= 100000000;
  }
  auto rest = static_cast<std::uint32_t>(n % 100000000);
  while (p - out >= 2) {
    p -= 2;
    WritePair(rest % 100, p);
    rest /= 100;
  }
  if (p != out) *--p = static_cast<char>('0' + rest % 10);
  return out + count;
}

// The number of '0' characters that the 16 characters at `chars` end with.
int TrailingZeroCharacters(const char* chars) {
  constexpr std::uint64_t kZeros = 0x3030303030303030ULL;
  std::uint64_t first;
  std::uint64_t last;
  std::memcpy(&first, chars, sizeof first);
  std::memcpy(&last, chars + 8, sizeof last);
  // The last character of a word is its highest byte: the zero bytes of word ^ "00000000"
  // counted from the top are the zero characters at its end.
  if (last != kZeros) return std::countl_zero(last ^ kZeros) / 8;
  if (first != kZeros) return 8 + std::countl_zero(first ^ kZeros) / 8;
  return 16;
}

// Copies 24 bytes, of which the caller uses the first few: one fixed-size copy instead of a
// library call for a length known only at run time.
void CopyTwentyFour(char* to, const char* from) {
  std::memcpy(to, from, 24);
}

}  // namespace

// Dragonbox gives the shortest digits that read back as x (the one nearest x among them, ties
// to even), as std::to_chars does, here with trailing zeros left in: all 17 places are written
// at once and the zeros counted off the characters, cheaper than dividing them off. The digits
// are then laid out as std::to_chars lays them out. From 2^53 on, std::to_chars writes a whole
// number that it shows in fixed form with all its exact digits, not the shortest ones followed
// by zeros, so those values are left to it; below 2^53 a whole number is the only number its
// text can show, and the two agree.
std::size_t WriteShortestEveryday(double x, char* const out) {
  constexpr double kTwoToThe53 = 9007199254740992.0;
  if (!(std::fabs(x) < kTwoToThe53)) return 0;  // NaN and infinities too
  char* end = out;
  if (std::signbit(x)) *end++ = '-';
  if (x == 0) {
    *end++ = '0';
    return static_cast<std::size_t>(end - out);
  }
  namespace policy = jkj::dragonbox::policy;
  const auto decimal =
      jkj::dragonbox::to_decimal(x, policy::sign::ignore, policy::trailing_zero::ignore);
  const std::uint64_t significand = decimal.significand;  // x = significand * 10^exponent

  // The significand's 17 places, leading zeros included, followed by '0' characters for the
  // copies below, which read past the digits.
  char scratch[48];
  std::memset(scratch, '0', sizeof scratch);
  scratch[0] = static_cast<char>('0' + significand / kPowersOfTen[16]);
  const std::uint64_t below_top = significand % kPowersOfTen[16];
  WriteEightDigits(static_cast<std::uint32_t>(below_top / kPowersOfTen[8]), scratch + 1);
  WriteEightDigits(static_cast<std::uint32_t>(below_top % kPowersOfTen[8]), scratch + 9);
  const int length = DigitCount(significand);
  const int first = 17 - length;  // where the digits start
  // A nonzero significand has a nonzero digit: when the last 16 places are all zeros, it is the
  // first place.
  const int trailing_zeros = TrailingZeroCharacters(scratch + 1);
  const int count = length - trailing_zeros;            // significant digits
  const int power = decimal.exponent + trailing_zeros;  // of the last of them
  const int whole = count + power;                      // digits before the point, if above 0
  const int exponent = whole - 1;                       // of the first digit
  const int magnitude = exponent < 0 ? -exponent : exponent;

  // Fixed or exponent form, as std::to_chars chooses: the shorter, fixed on a tie.
  const int exponent_length = (count > 1 ? count + 1 : count) + 2 + (magnitude >= 100 ? 3 : 2);
  const int fixed_length = power >= 0 ? whole : whole > 0 ? count + 1 : 2 - power;
  if (fixed_length > exponent_length) {
    *end++ = scratch[first];
    if (count > 1) {
      *end++ = '.';
      CopyTwentyFour(end, scratch + first + 1);
      end += count - 1;
    }
    *end++ = 'e';
    *end++ = exponent < 0 ? '-' : '+';
    end = WriteDigits(static_cast<std::uint64_t>(magnitude), magnitude >= 100 ? 3 : 2, end);
  } else if (power >= 0) {  // a whole number below 2^53: its digits and zeros end at the point
    CopyTwentyFour(end, scratch + first);
    end += whole;
  } else if (whole > 0) {
    CopyTwentyFour(end, scratch + first);
    end[whole] = '.';
    CopyTwentyFour(end + whole + 1, scratch + first + whole);
    end += count + 1;
  } else {  // below 1: at most three zeros after the point, else the exponent form is shorter
    *end++ = '0';
    *end++ = '.';
    std::memcpy(end, "000", 3);
    end += -whole;
    CopyTwentyFour(end, scratch + first);
    end += count;
  }
  return static_cast<std::size_t>(end - out);
}

// |x| * 1000 = m * 1000 / 2^(52 - b) with m * 1000 below 2^63: one shift and the bits it drops
// give the rounding exactly.
std::size_t WriteThousandthsEveryday(double x, char* const out) {
  const DoubleParts parts = Split(x);
  const int binary_exponent = parts.biased_exponent - 1023;
  if (binary_exponent >= 43) return 0;

  std::uint64_t thousandths = 0;
  if (parts.biased_exponent != 0) {
    const std::uint64_t scaled = (parts.fraction | (1ULL << 52)) * 1000;
    const int shift = 52 - binary_exponent;  // at least 10
    if (shift < 64) {
      thousandths = scaled >> shift;
      const std::uint64_t dropped = scaled & ((1ULL << shift) - 1);
      const std::uint64_t half = 1ULL << (shift - 1);
      if (dropped > half || (dropped == half && thousandths % 2 != 0)) ++thousandths;
    }
    // From a shift of 64 on, |x| * 1000 is below one half: zero thousandths.
  }
  // Zero and subnormals are zero thousandths as well.

  char* end = out;
  if (parts.negative) *end++ = '-';
  const std::uint64_t whole = thousandths / 1000;
  const auto decimals = static_cast<std::uint32_t>(thousandths % 1000);
  if (whole < 10) {  // magnitudes mostly have one or two digits before the point
    *end++ = static_cast<char>('0' + whole);
  } else if (whole < 100) {
    WritePair(static_cast<std::uint32_t>(whole), end);
    end += 2;
  } else {
    end = WriteDigits(whole, DigitCount(whole), end);
  }
  *end++ = '.';
  *end++ = static_cast<char>('0' + decimals / 100);
  WritePair(decimals % 100, end);
  return static_cast<std::size_t>(end + 2 - out);
}

}  // namespace rimag
