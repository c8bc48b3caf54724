#include "calc/combined_magnitude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "calc/run_time_failure.h"
#include "exact_double.h"

namespace rimag {
namespace {

using testing::SameDouble;

TEST(CombinedMagnitude, GivesTheMagnitudeOfTheSummedLight) {
  const struct {
    double m1;
    double m2;
    double expected;
  } cases[] = {
      {10, 10, 9.247}, {7.25, 7.25, 6.497}, {-1.46, -1.46, -2.213}, {0, 0, -0.753}, {0, 10, 0},
      {5, 10, 4.989},  {5, 30, 5},          {800, 800, 799.247},  // both powers of ten tiny but not
                                                                  // zero
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameDouble(CombinedMagnitude(c.m1, c.m2), c.expected)) << c.m1 << ", " << c.m2;
    EXPECT_TRUE(SameDouble(CombinedMagnitude(c.m2, c.m1), c.expected)) << c.m2 << ", " << c.m1;
  }
}

// The relation step by step, as published, for comparison.
double ByTheRelation(double m1, double m2) {
  const double sum = std::pow(10, -0.4 * m1) + std::pow(10, -0.4 * m2);
  return RoundToThousandths(Log10(sum) / -0.4);
}

// CombinedMagnitude takes a cheaper road where it can prove that the result is the same: the
// two must agree bit for bit on random pairs of everyday magnitudes and beyond, and on pairs
// whose c lies on a rounding boundary or a unit beside one (a star whose magnitude ends in half
// a thousandth, beside one too faint to count), where the cheaper road cannot decide.
TEST(CombinedMagnitude, IsTheRelationBitForBit) {
  std::vector<std::pair<double, double>> pairs;
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> everyday(-2, 20);
  std::uniform_real_distribution<double> wide(-120, 120);
  for (int k = 0; k < 1'000'000; ++k) pairs.emplace_back(everyday(random), everyday(random));
  for (int k = 0; k < 200'000; ++k) pairs.emplace_back(wide(random), everyday(random));
  for (int thousandths = -2000; thousandths <= 20000; ++thousandths) {
    const double boundary = (thousandths + 0.5) / 1000;
    for (const double m :
         {boundary, std::nextafter(boundary, -1e9), std::nextafter(boundary, 1e9)}) {
      pairs.emplace_back(m, 99);
      pairs.emplace_back(m, 100);
    }
  }
  long wrong = 0;
  for (const auto& [m1, m2] : pairs) {
    const double expected = ByTheRelation(m1, m2);
    if (!SameDouble(CombinedMagnitude(m1, m2), expected) && ++wrong <= 10) {
      ADD_FAILURE() << testing::Digits(m1) << ", " << testing::Digits(m2) << ": the relation gives "
                    << testing::Digits(expected);
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(CombinedMagnitude, RoundsHalfUpToThousandths) {
  const struct {
    double c;
    double expected;
  } cases[] = {
      {0.0025, 0.003}, {-0.0025, -0.002}, {-0.0015, -0.001}, {-0.0005, 0},
      {1.2345, 1.235}, {-0.0001, 0},      {9.2474, 9.247},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameDouble(RoundToThousandths(c.c), c.expected)) << testing::Digits(c.c);
  }
}

TEST(CombinedMagnitude, FailsWhereThePowersLeaveTheRangeOfADouble) {
  const struct {
    double m1;
    double m2;
    FailureKind kind;
  } cases[] = {
      {1000, 1000, FailureKind::kNoLogarithm},  // both powers underflow to zero
      {-800, 0, FailureKind::kOverflow},        // 10^320
      {0, -800, FailureKind::kOverflow},
      {-770.5, -770.5, FailureKind::kOverflow},  // each power finite, the sum is not
  };
  for (const auto& c : cases) {
    try {
      CombinedMagnitude(c.m1, c.m2);
      ADD_FAILURE() << c.m1 << ", " << c.m2 << " gave a value";
    } catch (const RunTimeFailure& failure) {
      EXPECT_EQ(failure.kind(), c.kind) << c.m1 << ", " << c.m2;
    }
  }
}

TEST(Log10, IsTheQuotientOfNaturalLogarithms) {
  EXPECT_TRUE(SameDouble(Log10(1000), std::log(1000.0) / std::log(10.0)));
  EXPECT_TRUE(SameDouble(Log10(2e-4), std::log(2e-4) / std::log(10.0)));
  EXPECT_TRUE(SameDouble(Log10(1), 0));
  // The ends of the positive finite range, the smallest subnormal among them.
  for (const double x : {std::numeric_limits<double>::denorm_min(),
                         std::numeric_limits<double>::min(), std::numeric_limits<double>::max()}) {
    EXPECT_TRUE(SameDouble(Log10(x), std::log(x) / std::log(10.0))) << x;
  }
  for (const double no_logarithm :
       {0.0, -0.0, -1.0, -std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    try {
      Log10(no_logarithm);
      ADD_FAILURE() << no_logarithm << " has a logarithm";
    } catch (const RunTimeFailure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::kNoLogarithm);
    }
  }
}

}  // namespace
}  // namespace rimag
