#include "calc/combined_magnitude.h"

#include <cmath>

#include "calc/correctly_rounded.h"
#include "calc/integer_part.h"
#include "calc/run_time_failure.h"

namespace rimag {

namespace {

constexpr double kFluxFactor = -0.4;

double RequireFinite(double value) {
  if (!std::isfinite(value)) throw RunTimeFailure(FailureKind::kOverflow, {});
  return value;
}

}  // namespace

// ln 10 is computed once; both logarithms are correctly rounded. Zero, negative numbers, NaN and
// infinity have no finite logarithm, and a finite logarithm (at most 745 in magnitude) divided
// by ln 10 stays finite, so the quotient's finiteness is the whole test.
double Log10(double x) {
  static const double ln_ten = CorrectlyRoundedNaturalLogarithm(10);
  const double quotient = CorrectlyRoundedNaturalLogarithm(x) / ln_ten;
  if (!std::isfinite(quotient)) throw RunTimeFailure(FailureKind::kNoLogarithm, {});
  return quotient;
}

double RoundToThousandths(double c) {
  return IntegerPart((c * 1000) + 0.5) / 1000;
}

namespace {

// The relation step by step, as published: every value CombinedMagnitude gives is this one's.
double CombinedMagnitudeByTheRelation(double m1, double m2) {
  const double p1 = RequireFinite(CorrectlyRoundedPowerOfTen(kFluxFactor * m1));
  const double p2 = RequireFinite(CorrectlyRoundedPowerOfTen(kFluxFactor * m2));
  const double sum = RequireFinite(p1 + p2);
  const double c = Log10(sum) / kFluxFactor;
  return RoundToThousandths(c);
}

// For |m1|, |m2| <= 700 the relation's c, unrounded, to within 1e-12, from the C library's exp
// and log, which are about a hundred times cheaper than the correctly rounded functions. In
// that range y = -0.4 m lies within 280 of zero, so each power of ten lies between 1e-280 and
// 1e280: none overflows or falls below the normal range, the sum is finite and positive, and
// the relation neither fails nor loses precision to subnormals.
//
// The bound, for a C library whose exp and log are within 2 units in the last place (ulp) and
// whose log(10) is within one:
// - Both roads compute the same double y. exp(y ln 10) differs from 10^y by the rounding of
//   ln 10 times |y| <= 280 (at most 2^-52 ln 10 280 < 1.5e-13) and of the product, below 645
//   (half an ulp, 5.7e-14), plus exp's own 2 ulp: relatively 2.1e-13 in all. The relation's
//   correctly rounded power is within half an ulp, 1.1e-16.
// - The two sums of positive terms then differ relatively by at most 2.2e-13, so their
//   logarithms, below 646 in magnitude, by 2.2e-13, plus the roundings of the logarithms (half
//   an ulp, 5.7e-14, and 2 ulp, 2.3e-13): 5.1e-13.
// - Divided by ln 10 (the two values of it a unit apart, 1.9e-16 relatively, times a quotient
//   below 281: 5.4e-14) with a rounding each below 281 (2.8e-14), and by -0.4 with a rounding
//   each below 702 (5.7e-14), the two values of c differ by at most
//   2.5 (5.1e-13 / 2.3 + 5.4e-14 + 5.6e-14) + 1.2e-13 < 9.4e-13.
// The margin is a thousand times that: room for a C library worse than assumed here.
constexpr double kEstimatedMagnitudeLimit = 700;
constexpr double kEstimateMargin = 1e-9;

double EstimateUnroundedMagnitude(double m1, double m2) {
  const double ln_ten = std::log(10.0);
  const double sum = std::exp(kFluxFactor * m1 * ln_ten) + std::exp(kFluxFactor * m2 * ln_ten);
  return std::log(sum) / ln_ten / kFluxFactor;
}

}  // namespace

// Rounding to thousandths is monotonic, so when both ends of the margin around the estimate
// round to the same thousandth, so does the relation's c, which lies between them: that
// thousandth is the relation's result, whatever the C library's exp and log gave. Only a c
// within 1e-9 of a rounding boundary (one pair in 500,000 where c falls anywhere), or magnitudes
// beyond 700, where powers can overflow or vanish and the relation's failures apply, take the
// relation's own road.
double CombinedMagnitude(double m1, double m2) {
  if (std::fabs(m1) <= kEstimatedMagnitudeLimit && std::fabs(m2) <= kEstimatedMagnitudeLimit) {
    const double estimate = EstimateUnroundedMagnitude(m1, m2);
    const double below = RoundToThousandths(estimate - kEstimateMargin);
    if (below == RoundToThousandths(estimate + kEstimateMargin)) return below;
  }
  return CombinedMagnitudeByTheRelation(m1, m2);
}

}  // namespace rimag
