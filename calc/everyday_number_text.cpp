#include "calc/everyday_number_text.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace rimag {

#if defined(__SIZEOF_INT128__)

namespace {

__extension__ using Uint128 = unsigned __int128;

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
  const auto bits = std::bit_cast<std::uint64_t>(x);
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

// Eight digits of `n` below 10^8. On a little-endian machine all eight are worked out side by
// side in one 64-bit word: two lanes of four digits, then four of two, then eight of one, each
// split by a multiplication that divides exactly for numbers that small (10486 / 2^20 for a
// hundredth below 10^4, 103 / 2^10 for a tenth below 100), the first digit in the lowest byte.
[[gnu::always_inline]] inline void WriteEightDigits(std::uint32_t n, char* out) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t lanes = (n / 10000) | (static_cast<std::uint64_t>(n % 10000) << 32);
    const std::uint64_t hundreds = ((lanes * 10486) >> 20) & 0x0000007F0000007FULL;
    lanes = hundreds | ((lanes - hundreds * 100) << 16);
    const std::uint64_t tens = ((lanes * 103) >> 10) & 0x000F000F000F000FULL;
    lanes = tens | ((lanes - tens * 10) << 8);
    lanes += 0x3030303030303030ULL;  // '0' in every byte
    std::memcpy(out, &lanes, sizeof lanes);
  } else {
    const std::uint32_t high = n / 10000;
    const std::uint32_t low = n % 10000;
    WritePair(high / 100, out);
    WritePair(high % 100, out + 2);
    WritePair(low / 100, out + 4);
    WritePair(low % 100, out + 6);
  }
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

char* WriteZeros(int count, char* out) {
  for (int k = 0; k < count; ++k) *out++ = '0';
  return out;
}

// The digits `digits` times ten to `power`, in fixed or exponent form as std::to_chars chooses:
// the shorter one, fixed on a tie. `digits` has no trailing zero.
char* WriteDecimal(std::uint64_t digits, int power, char* out) {
  const int count = DigitCount(digits);
  const int exponent = count - 1 + power;  // of the first digit
  const int magnitude = exponent < 0 ? -exponent : exponent;
  const int exponent_length = (count > 1 ? count + 1 : count) + 2 + (magnitude >= 100 ? 3 : 2);
  int fixed_length;
  if (power >= 0) {
    fixed_length = count + power;
  } else if (count > -power) {
    fixed_length = count + 1;
  } else {
    fixed_length = 2 - power;
  }

  if (fixed_length <= exponent_length) {
    if (power >= 0) return WriteZeros(power, WriteDigits(digits, count, out));
    if (count > -power) {
      // The digits one place to the right, then the whole part moved back over the gap.
      const int whole = count + power;
      WriteDigits(digits, count, out + 1);
      for (int k = 0; k < whole; ++k) out[k] = out[k + 1];
      out[whole] = '.';
      return out + count + 1;
    }
    *out++ = '0';
    *out++ = '.';
    return WriteDigits(digits, count, WriteZeros(-power - count, out));
  }

  WriteDigits(digits, count, out + 1);
  out[0] = out[1];
  if (count > 1) {
    out[1] = '.';
    out += count + 1;
  } else {
    out += 1;
  }
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  return WriteDigits(static_cast<std::uint64_t>(magnitude), magnitude >= 100 ? 3 : 2, out);
}

// The number of '0' characters that the 16 characters at `chars` end with.
int TrailingZeroCharacters(const char* chars) {
  if constexpr (std::endian::native == std::endian::little) {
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
  } else {
    int count = 0;
    while (count < 16 && chars[15 - count] == '0') ++count;
    return count;
  }
}

// Copies 24 bytes, of which the caller uses the first few: one fixed-size copy instead of a
// library call for a length known only at run time.
void CopyTwentyFour(char* to, const char* from) {
  std::memcpy(to, from, 24);
}

}  // namespace

// x = m * 2^(b - 52) with m of 53 bits. Every text that reads back as x lies in the interval
// around x that reaches halfway to its neighbours, its ends included when m is even (a text
// exactly halfway reads as the even neighbour). Scaled by 10^p so that x * 10^p has 17 or 18
// digits before the point, and by 2^64 so that the point falls between the two halves of a
// 128-bit number, x and the ends of the interval are exact; whole numbers in the scaled
// interval are the candidate digit strings, and the shortest text is the candidate with the
// most trailing zeros. At this scale the interval is 1.1 to 45 units wide, so it holds at most
// one multiple of 100: if there is one, no other candidate has as many trailing zeros and it
// is the answer. Otherwise the answer is the multiple of ten nearest x if there is one, else
// the whole number nearest x; ties to even.
std::size_t WriteShortestEveryday(double x, char* const out) {
  const DoubleParts parts = Split(x);
  const int binary_exponent = parts.biased_exponent - 1023;  // |x| in [2^b, 2^(b+1))
  if (binary_exponent < -10 || binary_exponent > 52) return 0;

  const std::uint64_t m = parts.fraction | (1ULL << 52);
  const bool ends_included = m % 2 == 0;

  // floor(b * log10(2)) for the exponents handled here, so |x| * 10^p is in [10^16, 2 * 10^17).
  const int decade = (binary_exponent * 1233) >> 12;
  const int p = 16 - decade;  // 1 to 20
  // A unit is 2^(b - 54), scaled: 10^p * 2^(b + 10). x scaled is 4m units, below 2^122.
  const Uint128 unit =
      (p <= 19 ? Uint128{kPowersOfTen[p]} : Uint128{kPowersOfTen[19]} * kPowersOfTen[p - 19])
      << (10 + binary_exponent);
  const Uint128 middle = Uint128{4 * m} * unit;
  // The gap below a power of two is half as wide as above it.
  const Uint128 low_end = middle - (parts.fraction == 0 ? unit : 2 * unit);
  const Uint128 high_end = middle + 2 * unit;
  const auto whole_part = [](Uint128 n) { return static_cast<std::uint64_t>(n >> 64); };
  const auto fraction_part = [](Uint128 n) { return static_cast<std::uint64_t>(n); };

  std::uint64_t low = whole_part(low_end);
  if (fraction_part(low_end) != 0 || !ends_included) ++low;
  std::uint64_t high = whole_part(high_end);
  if (fraction_part(high_end) == 0 && !ends_included) --high;
  if (low > high) return 0;  // cannot happen at this precision; left to the general road

  const std::uint64_t digits = whole_part(middle);        // x * 10^p, rounded down
  const std::uint64_t remainder = fraction_part(middle);  // over 2^64: the part below it

  // The chosen candidate with its trailing zeros: between 10^16 and 2 * 10^17 + 45, 17 or 18
  // digits.
  std::uint64_t chosen;
  if (const std::uint64_t hundreds = (low + 99) / 100; hundreds * 100 <= high) {
    chosen = hundreds * 100;
  } else if (const std::uint64_t tens_low = (low + 9) / 10, tens_high = high / 10;
             tens_low <= tens_high) {
    // x * 10^(p - 1) = digits / 10 + (last digit + remainder / 2^64) / 10.
    std::uint64_t tens = digits / 10;
    const std::uint64_t last_digit = digits % 10;
    if (last_digit > 5 || (last_digit == 5 && (remainder != 0 || tens % 2 != 0))) ++tens;
    chosen = 10 * (tens < tens_low ? tens_low : tens > tens_high ? tens_high : tens);
  } else {
    constexpr std::uint64_t kHalf = 1ULL << 63;
    std::uint64_t units = digits;
    if (remainder > kHalf || (remainder == kHalf && digits % 2 != 0)) ++units;
    chosen = units < low ? low : units > high ? high : units;
  }

  // All 18 digits, a leading zero for a 17-digit candidate; the rest of the scratch is
  // cleared because the copies below read past the digits.
  char scratch[48] = {};
  if (chosen % kPowersOfTen[10] == 0) {
    // Eight significant digits or fewer, as typed values and most of the results of a few
    // operations on them have: the first eight places, then zeros.
    WriteEightDigits(static_cast<std::uint32_t>(chosen / kPowersOfTen[10]), scratch);
    std::memcpy(scratch + 8, "0000000000", 10);
  } else {
    WritePair(static_cast<std::uint32_t>(chosen / kPowersOfTen[16]), scratch);
    const std::uint64_t below_top = chosen % kPowersOfTen[16];
    WriteEightDigits(static_cast<std::uint32_t>(below_top / kPowersOfTen[8]), scratch + 2);
    WriteEightDigits(static_cast<std::uint32_t>(below_top % kPowersOfTen[8]), scratch + 10);
  }
  const int first = chosen < kPowersOfTen[17] ? 1 : 0;  // where the digits start
  int trailing_zeros = TrailingZeroCharacters(scratch + 2);
  if (trailing_zeros == 16) trailing_zeros += scratch[1] == '0' ? 1 : 0;  // 10^17 or 2 * 10^17
  const int count = 18 - first - trailing_zeros;                          // significant digits
  const int power = trailing_zeros - p;                                   // of the last of them
  const int whole = 18 - first - p;  // digits before the point; none if below 1

  // Fixed or exponent form, as std::to_chars chooses: the shorter, fixed on a tie. The
  // exponent has two digits in this range.
  const int exponent_length = (count > 1 ? count + 1 : count) + 4;
  const int fixed_length = power >= 0 ? whole : count > -power ? count + 1 : 2 - power;
  char* end = out;
  if (parts.negative) *end++ = '-';
  if (fixed_length > exponent_length) {
    end = WriteDecimal(chosen / kPowersOfTen[trailing_zeros], power, end);
  } else if (power >= 0) {  // a whole number: its digits, the zeros included, end at the point
    CopyTwentyFour(end, scratch + first);
    end += whole;
  } else if (whole > 0) {
    CopyTwentyFour(end, scratch + first);
    end[whole] = '.';
    CopyTwentyFour(end + whole + 1, scratch + 18 - p);
    end += count + 1;
  } else {
    *end++ = '0';
    *end++ = '.';
    end = WriteZeros(-whole, end);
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

#else  // no 128-bit integers: everything takes the general road

std::size_t WriteShortestEveryday(double, char*) {
  return 0;
}

std::size_t WriteThousandthsEveryday(double, char*) {
  return 0;
}

#endif

}  // namespace rimag
