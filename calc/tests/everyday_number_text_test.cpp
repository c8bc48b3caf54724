// The writers against std::to_chars, character for character, on the values where they are most
// likely to go wrong: the ends of their range, powers of two (whose interval is lopsided), whole
// numbers where fixed and exponent form compete, short decimals and their neighbours, exact
// ties, subnormals, and a million random doubles of everyday size and a million of any size.
// The general writers, for the values the everyday ones decline, against it as well: on GCC's
// library std::to_chars is an independent implementation of the same texts.
#include "calc/everyday_number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "calc/large_number_text.h"
#include "exact_double.h"

namespace rimag {
namespace {

struct Comparison {
  long written = 0;  // values the writer took rather than declined
  long wrong = 0;
};

using Writer = std::size_t (*)(double, char*);
using Reference = std::to_chars_result (*)(char*, char*, double);

std::to_chars_result Shortest(char* first, char* last, double x) {
  return std::to_chars(first, last, x);
}

std::to_chars_result Thousandths(char* first, char* last, double x) {
  return std::to_chars(first, last, x, std::chars_format::fixed, 3);
}

void Compare(Writer write, Reference reference, double x, Comparison& counts) {
  char fast[kLargeThousandthsRoom];
  static_assert(kLargeThousandthsRoom >= kEverydayTextRoom);
  char general[400];
  const std::size_t size = write(x, fast);
  if (size == 0) return;
  ++counts.written;
  const auto result = reference(general, general + sizeof general, x);
  const std::string_view expected(general, static_cast<std::size_t>(result.ptr - general));
  if (std::string_view(fast, size) != expected && ++counts.wrong <= 10) {
    ADD_FAILURE() << test_support::Digits(x) << ": wrote " << std::string_view(fast, size)
                  << ", std::to_chars writes " << expected;
  }
}

// Values with a random significand and a binary exponent from 2^-20 to 2^59, either sign: the
// sizes of everyday values and a margin beyond both ends of the thousandths writer's range.
std::vector<double> RandomValues(std::size_t count) {
  std::mt19937_64 random(20261218);
  std::vector<double> values;
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint64_t bits = random();
    const std::uint64_t exponent = 1023 - 20 + bits % 80;
    values.push_back(std::bit_cast<double>((bits & (1ULL << 63)) | (exponent << 52) |
                                           (random() & ((1ULL << 52) - 1))));
  }
  return values;
}

// Random bit patterns: doubles of every size, subnormals, infinities and NaNs included.
std::vector<double> RandomBitPatterns(std::size_t count) {
  std::mt19937_64 random(20261219);
  std::vector<double> values;
  for (std::size_t k = 0; k < count; ++k) values.push_back(std::bit_cast<double>(random()));
  return values;
}

// Powers of two and their neighbours, decades, whole numbers times powers of ten, hundredths
// and thousandths as typed, their differences (the star pass's colours), sixteenths (exact
// ties at three decimals), zeros.
std::vector<double> EdgeValues() {
  std::vector<double> values{0.0,
                             -0.0,
                             0.0005,
                             0.0015,
                             -0.0005,
                             1e-5,
                             1.5e-5,
                             2e-5,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             std::nextafter(std::numeric_limits<double>::min(), 0.0),
                             std::numeric_limits<double>::max()};
  for (int e = -1074; e <= 1023; ++e) {
    const double power = std::ldexp(1.0, e);
    for (const double x : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e300)}) {
      values.push_back(x);
      values.push_back(-x);
    }
  }
  for (int decade = -6; decade <= 17; ++decade) {
    const double power = std::pow(10.0, decade);
    for (const double x : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e300)}) {
      values.push_back(x);
    }
  }
  for (std::int64_t whole = 1; whole < 100000; whole += whole < 2000 ? 1 : 997) {
    for (int decade = 0; decade <= 16; ++decade) {
      values.push_back(static_cast<double>(whole) * std::pow(10.0, decade));
    }
  }
  for (std::int64_t k = -300000; k <= 300000; ++k) {
    const double thousandths = static_cast<double>(k) / 1000;
    const double hundredths = static_cast<double>(k) / 100;
    values.push_back(thousandths);
    values.push_back(std::nextafter(thousandths, 1e300));
    values.push_back(std::nextafter(thousandths, -1e300));
    values.push_back(hundredths - static_cast<double>(k % 997) / 100);
    values.push_back(static_cast<double>(k) / 16);
  }
  return values;
}

TEST(EverydayNumberText, BothFormsAreStdToCharsCharacterForCharacter) {
  const std::vector<double> edges = EdgeValues();
  const std::vector<double> random = RandomValues(1'000'000);
  const std::vector<double> bit_patterns = RandomBitPatterns(1'000'000);
  const struct {
    const char* form;
    Writer write;
    Reference reference;
  } forms[] = {{"shortest", WriteShortestEveryday, Shortest},
               {"thousandths", WriteThousandthsEveryday, Thousandths}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.form);
    Comparison counts;
    for (const double x : edges) Compare(form.write, form.reference, x, counts);
    for (const double x : random) Compare(form.write, form.reference, x, counts);
    for (const double x : bit_patterns) Compare(form.write, form.reference, x, counts);
    EXPECT_EQ(counts.wrong, 0);
    // Most of these values lie in the writer's range; a writer that declined them all would
    // compare nothing.
    EXPECT_GT(counts.written, 2'000'000);
  }
}

// Writers defined only from some size on, given only values of that size (and non-finite ones).
// The size is a whole number (exact in a double): clang before 18 takes no double as a template
// argument.
template <Writer write, std::uint64_t kFrom>
std::size_t FromSize(double x, char* out) {
  return std::isfinite(x) && std::fabs(x) < static_cast<double>(kFrom) ? 0 : write(x, out);
}
constexpr std::uint64_t kTwoToThe43 = std::uint64_t{1} << 43;
constexpr std::uint64_t kTwoToThe53 = std::uint64_t{1} << 53;

TEST(LargeNumberText, BothFormsAreStdToCharsCharacterForCharacter) {
  std::vector<double> values = EdgeValues();
  const std::vector<double> bit_patterns = RandomBitPatterns(1'000'000);
  values.insert(values.end(), bit_patterns.begin(), bit_patterns.end());
  // Whole numbers where the fixed form and the exponent form are of the same length or one
  // apart, 10^15 to 10^24: the shortest digits, and those digits with a unit more or less.
  std::mt19937_64 random(20261220);
  for (int k = 0; k < 200'000; ++k) {
    const double x = std::ldexp(1.0, 50 + static_cast<int>(random() % 31)) *
                     (1 + static_cast<double>(random() % 1'000'000) / 1e6);
    values.push_back(x);
    values.push_back(-std::nextafter(x, 0.0));
  }
  values.push_back(std::numeric_limits<double>::quiet_NaN());
  values.push_back(-std::numeric_limits<double>::quiet_NaN());
  values.push_back(std::numeric_limits<double>::infinity());
  values.push_back(-std::numeric_limits<double>::infinity());
  const struct {
    const char* form;
    Writer write;
    Reference reference;
  } forms[] = {{"shortest", FromSize<WriteShortestLarge, kTwoToThe53>, Shortest},
               {"thousandths", FromSize<WriteThousandthsLarge, kTwoToThe43>, Thousandths}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.form);
    Comparison counts;
    for (const double x : values) Compare(form.write, form.reference, x, counts);
    EXPECT_EQ(counts.wrong, 0);
    // About half of the bit patterns, and most of the whole numbers, are in range.
    EXPECT_GT(counts.written, 600'000);
  }
}

TEST(EverydayNumberText, DeclinesOutsideItsRange) {
  char text[kEverydayTextRoom];
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  for (const double x : {std::ldexp(1.0, 53), -std::ldexp(1.0, 53), 1e20, -1e300, kInfinity,
                         -kInfinity, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(WriteShortestEveryday(x, text), 0U) << test_support::Digits(x);
  }
  for (const double x : {std::ldexp(1.0, 43), -1e20, 1e300}) {
    EXPECT_EQ(WriteThousandthsEveryday(x, text), 0U) << test_support::Digits(x);
  }
}

}  // namespace
}  // namespace rimag
