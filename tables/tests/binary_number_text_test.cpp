/*
 * Checks the texts made for binary numbers: a float32's shortest text, and a raw integer times a
 * scale plus a zero, worked out in decimal. The float tests compare with fixed texts and with the
 * standard library; the decimal tests parse scale and zero from text first, as ScaledText takes
 * them as Decimal values.
 */
#include "tables/binary_number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace rimag::cli {
namespace {

TEST(Float32Text, IsTheFloatsShortestTextNotTheWidenedDouble) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {9.1f, "9.1"},      // widened, 9.100000381469727
      {0.482f, "0.482"},  // widened, 0.4819999933242798
      {-0.26f, "-0.26"},  // widened, -0.25999999046325684
      {12.345f, "12.345"},
      {-0.0f, "-0"},
      {0.0f, "0"},
      {1e20f, "1e+20"},
      {1.5e-7f, "1.5e-07"},
      {16777216.0f, "16777216"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::infinity(), "inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(Float32Text(c.value), c.text) << c.text;
}

// The bound 0x7F800000 is the bit pattern of infinity, so the loop meets only finite values that
// are not negative; signs and infinity are left to the fixed cases above.
TEST(Float32Text, ReadsBackAsTheSameFloatAndIsTheShortestText) {
  // Every 9973rd float32 bit pattern: the text, read as a float, is the float again.
  for (std::uint32_t bits = 0; bits < 0x7F800000u; bits += 9973u * 1024u + 7u) {
    float x;
    // Copying the bytes gives the float with exactly these bits; a conversion would give the float
    // nearest to the integer's value.
    std::memcpy(&x, &bits, sizeof x);
    const std::string text = Float32Text(x);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), x) << text;
    // The very text the standard library gives a float: the shortest, laid out alike. (From
    // 2^24 on, it writes a whole number with all its exact digits instead: 93510536, where
    // the shortest is 93510540.)
    if (std::fabs(x) >= 16777216.0f) continue;
    char expected[32];
    const auto end = std::to_chars(expected, expected + sizeof expected, x).ptr;
    // to_chars writes no terminating null, so the text is bounded by the end it returns.
    EXPECT_EQ(text, std::string(expected, end));
  }
}

// The cases with zero 9223372036854775808 (2^63) shift signed 64-bit integers to the unsigned
// range: -1 becomes 9223372036854775807 and the largest becomes 2^64 - 1. Neither fits a double's
// 53 bits, so a detour through floating point would show here. A sum that cancels, 7 * 2.5 - 17.5,
// has to give a plain "0".
TEST(ScaledText, IsExactInDecimal) {
  struct Case {
    std::int64_t raw;
    const char* scale;
    const char* zero;
    const char* text;
  };
  const Case cases[] = {
      {9100, "0.001", "0", "9.1"},
      {9008, "0.001", "0", "9.008"},  // 9008 * 0.001 is 9.008000000000001 in doubles
      {9, "0.001", "0", "0.009"},     // 9 * 0.001 is 0.009000000000000001
      {-260, "0.001", "0", "-0.26"},
      {0, "0.001", "0", "0"},
      {5, "0.01", "10", "10.05"},
      {-5, "1.0E-2", "-10", "-10.05"},
      {-32768, "1", "32768", "0"},
      {32767, "1", "32768", "65535"},
      {std::numeric_limits<std::int64_t>::max(), "1", "9223372036854775808",
       "18446744073709551615"},
      {std::numeric_limits<std::int64_t>::min(), "1", "9223372036854775808", "0"},
      {-1, "1", "9223372036854775808", "9223372036854775807"},
      {-128, "1", "-128", "-256"},
      {3, "1D3", "0", "3000"},
      {7, "2.5", "-17.5", "0"},
      {1, "1e-30", "0", "1e-30"},
      {12, "1e20", "0", "1.2e+21"},
  };
  for (const auto& c : cases) {
    const auto scale = Decimal::Parse(c.scale);
    const auto zero = Decimal::Parse(c.zero);
    // Stops the test here, since the next line dereferences both results.
    ASSERT_TRUE(scale && zero) << c.scale << " " << c.zero;
    EXPECT_EQ(ScaledText(Decimal::FromInteger(c.raw), *scale, *zero), c.text)
        << c.raw << " * " << c.scale << " + " << c.zero;
  }
}

// The whole text has to be a number: blanks on either side are refused, and so are exponents far
// out of range, even one too long for a 32-bit integer. A D exponent, a leading plus and a point
// with digits on one side only are accepted.
TEST(DecimalParse, RefusesWhatIsNotADecimalNumber) {
  for (const char* text : {"", "-", ".", "1e", "1e+", "0x10", "1 ", " 1", "1.2.3", "nan", "inf",
                           "1e401", "1e-99999999999"}) {
    EXPECT_FALSE(Decimal::Parse(text)) << text;
  }
  for (const char* text : {"0", "-0.000", "+1.", ".5", "1E-3", "1d3", "00012.3400"}) {
    EXPECT_TRUE(Decimal::Parse(text)) << text;
  }
  EXPECT_EQ(Decimal::Parse("00012.3400")->Text(), "12.34");
  // A decimal zero loses its sign, unlike Float32Text, which keeps "-0".
  EXPECT_EQ(Decimal::Parse("-0.000")->Text(), "0");
}

}  // namespace
}  // namespace rimag::cli
