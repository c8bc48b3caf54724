#include "calc/correctly_rounded.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "exact_double.h"
#include "reference_functions.h"

namespace rimag {
namespace {

using test_support::Digits;
using test_support::ReferenceNaturalLogarithm;
using test_support::ReferencePowerOfTen;
using test_support::SameDouble;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The edges of a double's range: the largest finite power, the first infinite one, powers in the
// subnormal range (whose last bits a subnormal cannot keep), the smallest subnormal and the
// first power that rounds to zero; exact powers; and the arguments with no finite result.
TEST(CorrectlyRounded, PowersOfTenAtTheEdgesOfTheRange) {
  const struct {
    double y;
    double expected;
  } cases[] = {
      {0, 1},
      {1, 10},
      {22, 1e22},
      {-1, 0.1},
      {308.2547, 1.797628728208384e+308},
      {308.2548, kInfinity},
      {400, kInfinity},
      {-307.9, 1.258925411794233e-308},  // a subnormal: 52 bits are kept, not 53
      {-320.5, 3.16e-321},
      {-323.306, 5e-324},  // the smallest subnormal
      {-323.7, 0},         // below half of it
      {-1e6, 0},
      {kInfinity, kInfinity},
      {-kInfinity, 0},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameDouble(CorrectlyRoundedPowerOfTen(c.y), c.expected)) << Digits(c.y);
  }
  EXPECT_TRUE(std::isnan(CorrectlyRoundedPowerOfTen(kNaN)));
}

TEST(CorrectlyRounded, LogarithmsAtTheEdgesOfTheRange) {
  const struct {
    double x;
    double expected;
  } cases[] = {
      {1, 0},
      {10, 2.302585092994046},
      {std::numeric_limits<double>::max(), 709.782712893384},
      {std::numeric_limits<double>::min(), -708.3964185322641},
      {std::numeric_limits<double>::denorm_min(), -744.4400719213812},
      {0, -kInfinity},
      {-0.0, -kInfinity},
      {kInfinity, kInfinity},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameDouble(CorrectlyRoundedNaturalLogarithm(c.x), c.expected)) << Digits(c.x);
  }
  for (const double no_logarithm : {-1.0, -std::numeric_limits<double>::denorm_min(), kNaN}) {
    EXPECT_TRUE(std::isnan(CorrectlyRoundedNaturalLogarithm(no_logarithm))) << no_logarithm;
  }
}

// Against the 256-bit reference on random arguments over the whole range: powers from overflow
// to underflow, logarithms of doubles of every size.
TEST(CorrectlyRounded, IsTheNearestDoubleOnRandomArguments) {
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> exponent(-330, 310);
  long wrong = 0;
  for (int k = 0; k < 100'000; ++k) {
    const double y = exponent(random);
    const double x = std::ldexp(1 + std::ldexp(static_cast<double>(random() >> 12), -52),
                                static_cast<int>(random() % 2098) - 1074);
    if (!SameDouble(CorrectlyRoundedPowerOfTen(y), ReferencePowerOfTen(y)) && ++wrong <= 10) {
      ADD_FAILURE() << "10^" << Digits(y);
    }
    if (!SameDouble(CorrectlyRoundedNaturalLogarithm(x), ReferenceNaturalLogarithm(x)) &&
        ++wrong <= 10) {
      ADD_FAILURE() << "ln " << Digits(x);
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace rimag
