#include "calc/combined_magnitude.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "calc/integer_part.h"
#include "calc/run_time_failure.h"
#include "exact_double.h"
#include "reference_functions.h"

namespace rimag {
namespace {

using test_support::ReferenceNaturalLogarithm;
using test_support::ReferencePowerOfTen;
using test_support::SameDouble;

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

// The relation step by step, as published, for comparison, independently of the code under
// test: each power of ten and each logarithm at 256 bits, rounded once to the nearest double
// (the exact value's nearest double, but on an exact tie of two doubles, which no power of ten
// or logarithm of a double but the trivial ones reaches), every other step in double arithmetic.
// Where a power or the sum is infinite the relation overflows; where both powers vanish the sum
// has no logarithm.
struct RelationOutcome {
  double value = 0;
  std::optional<FailureKind> failure;
};

RelationOutcome ByTheRelation(double m1, double m2) {
  const double p1 = ReferencePowerOfTen(-0.4 * m1);
  const double p2 = ReferencePowerOfTen(-0.4 * m2);
  const double sum = p1 + p2;
  if (std::isinf(p1) || std::isinf(p2) || std::isinf(sum)) return {0, FailureKind::kOverflow};
  if (sum == 0) return {0, FailureKind::kNoLogarithm};
  static const double ln_ten = ReferenceNaturalLogarithm(10);
  const double c = ReferenceNaturalLogarithm(sum) / ln_ten / -0.4;
  return {RoundToThousandths(c), std::nullopt};
}

RelationOutcome ByTheCode(double m1, double m2) {
  try {
    return {CombinedMagnitude(m1, m2), std::nullopt};
  } catch (const RunTimeFailure& failure) {
    return {0, failure.kind()};
  }
}

// CombinedMagnitude takes a cheaper road where it can prove that the result is the same: the
// two must agree bit for bit on random pairs of everyday magnitudes and beyond, and on pairs
// whose c lies on a rounding boundary or a unit beside one (a star whose magnitude ends in half
// a thousandth, beside one too faint to count), where the cheaper road cannot decide.
TEST(CombinedMagnitude, IsTheRelationBitForBit) {
  std::vector<std::pair<double, double>> pairs;
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> everyday(-2, 20);
  std::uniform_real_distribution<double> wide(-800, 800);
  for (int k = 0; k < 100'000; ++k) pairs.emplace_back(everyday(random), everyday(random));
  for (int k = 0; k < 50'000; ++k) pairs.emplace_back(wide(random), everyday(random));
  for (int k = 0; k < 50'000; ++k) pairs.emplace_back(wide(random), wide(random));
  // Around the end of the cheaper road's range, 700, on both sides and both signs.
  for (int k = 0; k < 10'000; ++k) {
    const double m = 699.9 + k * 2e-5;
    pairs.emplace_back(m, everyday(random));
    pairs.emplace_back(-m, m);
  }
  for (int thousandths = -2000; thousandths <= 20000; thousandths += 3) {
    const double boundary = (thousandths + 0.5) / 1000;
    for (const double m :
         {boundary, std::nextafter(boundary, -1e9), std::nextafter(boundary, 1e9)}) {
      pairs.emplace_back(m, 99);
      pairs.emplace_back(m, 100);
    }
  }
  long wrong = 0;
  long failures = 0;
  for (const auto& [m1, m2] : pairs) {
    const RelationOutcome expected = ByTheRelation(m1, m2);
    const RelationOutcome actual = ByTheCode(m1, m2);
    if (expected.failure) ++failures;
    if ((actual.failure != expected.failure || !SameDouble(actual.value, expected.value)) &&
        ++wrong <= 10) {
      ADD_FAILURE() << test_support::Digits(m1) << ", " << test_support::Digits(m2)
                    << ": the relation gives "
                    << (expected.failure ? "a failure" : test_support::Digits(expected.value));
    }
  }
  EXPECT_EQ(wrong, 0);
  // The wide pairs reach both failures: one in ten or so overflows or vanishes.
  EXPECT_GT(failures, 2'000);
}

// Pairs whose c lies on a rounding tie of thousandths: a magnitude with four decimals ending in
// 5 beside a star 23 to 70 magnitudes fainter, so that the faint star's light moves c below the
// tie by less than a unit in its last place or by a few. Whether c rounds up or down then
// depends on the last bit of each power and logarithm. The expected values were computed by
// tools/tie_cases.py, with Python's gmpy2 at 256 bits for each power and logarithm, each rounded
// once to a double, and double arithmetic for the rest; the rows marked give another thousandth
// with the C library's pow and log on the machine named.
TEST(CombinedMagnitude, TiesAreDecidedByTheCorrectlyRoundedRelation) {
  const struct {
    double m1;
    double m2;
    double expected;
  } cases[] = {
      {44.818999999999996, -0.6465000000000001, -0.646},  // glibc 2.36 with FMA: -0.647
      {43.839999999999996, -0.2545, -0.255},              // glibc 2.36 with FMA: -0.254
      {65.61, 0.8614999999999999, 0.862},                 // glibc 2.36 with FMA: 0.861
      {94.939, 56.8735, 56.873},                          // glibc 2.36 with FMA: 56.874
      {20.1425, 76.96, 20.143},                           // glibc 2.36 with FMA: 20.142
      {-0.2545, 40.93, -0.255},                           // glibc 2.36 with FMA: -0.254
      {154.199, 117.0615, 117.062},                       // glibc 2.36 with FMA: 117.061
      {1.9645000000000001, 43.04, 1.964},                 // glibc 2.36 with FMA: 1.965
      {1.6025, 57.38, 1.603},                             // glibc 2.36 with FMA: 1.602
      {-0.6465000000000001, 45.94, -0.646},               // glibc 2.36 with FMA: -0.647
      {-10.7905, 25.70, -10.791},                         // glibc 2.36 with FMA: -10.79
      {20.1425, 84.75, 20.143},                           // glibc 2.36 with FMA: 20.142
      {-0.6465000000000001, 43.678999999999995, -0.646},  // glibc 2.36 with FMA: -0.647
      {40.208999999999996, -0.2545, -0.255},              // glibc 2.36 with FMA: -0.254
      {20.1425, 64.86, 20.143},                           // glibc 2.36 with FMA: 20.142
      {64.20, 1.9645, 1.964},                             // glibc 2.36 with FMA: 1.965
      {8.5405, 62.54, 8.541},                             // glibc 2.36 with FMA: 8.54
      {126.2365, 150.84, 126.236},
      {268.12, 214.1745, 214.174},
      {58.9035, 93.89, 58.903},
      {255.64, 196.7485, 196.749},
      {-11.1235, 17.85, -11.124},
      {137.4345, 179.45, 137.435},
      {179.30, 146.4835, 146.483},
      {55.8755, 122.54, 55.876},
      {192.3715, 249.86, 192.371},
      {144.4175, 213.51, 144.418},
      {177.0775, 202.79, 177.077},
      {91.45, 41.7115, 41.711},
      {269.70, 212.6905, 212.691},
      {174.13, 127.1775, 127.178},
      {95.38, 34.3185, 34.318},
      {122.02, 69.4505, 69.45},
      {116.4265, 169.86, 116.426},
      {111.7765, 135.22, 111.776},
      {10.7565, 70.71, 10.756},
      {207.29, 153.8585, 153.858},
      {225.72, 160.0265, 160.026},
      {32.85, -18.5735, -18.573},
      {205.60, 161.9145, 161.914},
      {304.67, 246.4025, 246.403},
      {8.9735, 50.86, 8.973},
      {35.08, -16.1855, -16.185},
      {33.5875, 60.18, 33.587},
      {233.52, 195.1575, 195.158},
      {87.5695, 154.05, 87.57},
      {243.18, 191.5505, 191.55},
      {73.76, 20.1425, 20.143},  // glibc 2.36 with FMA: 20.142
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SameDouble(CombinedMagnitude(c.m1, c.m2), c.expected))
        << test_support::Digits(c.m1) << ", " << test_support::Digits(c.m2);
  }
}

TEST(IntegerPart, RoundsTowardMinusInfinity) {
  const struct {
    double value;
    double expected;
  } cases[] = {{-2.3, -3}, {-0.5, -1}, {2.7, 2}, {3, 3}, {-3, -3}, {0.9999999999999999, 0}};
  for (const auto& c : cases) {
    EXPECT_TRUE(SameDouble(IntegerPart(c.value), c.expected)) << test_support::Digits(c.value);
  }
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
    EXPECT_TRUE(SameDouble(RoundToThousandths(c.c), c.expected)) << test_support::Digits(c.c);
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
  const double ln_ten = ReferenceNaturalLogarithm(10);
  // Everyday sums, and the ends of the positive finite range, the smallest subnormal among them.
  for (const double x : {1000.0, 2e-4, 1.0, 0.5, 3.7e-9, std::numeric_limits<double>::denorm_min(),
                         std::numeric_limits<double>::min(), std::numeric_limits<double>::max()}) {
    EXPECT_TRUE(SameDouble(Log10(x), ReferenceNaturalLogarithm(x) / ln_ten)) << x;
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
