#include "calc/combined_magnitude.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include "calc/number_text.h"
#include "calc/run_time_failure.h"

namespace rimag {

namespace {

constexpr double kFluxFactor = -0.4;

double RequireFinite(double value) {
  if (!std::isfinite(value)) throw RunTimeFailure(FailureKind::kOverflow, {});
  return value;
}

}  // namespace

double Log10(double x) {
  // The logarithm of a positive finite number is finite and raises no flag, nor does dividing
  // it by ln 10, so only other arguments need the status test and its round trip through the
  // floating-point environment.
  if (x > 0 && x <= std::numeric_limits<double>::max()) return std::log(x) / std::log(10);
  std::feclearexcept(FE_ALL_EXCEPT);
  const double log_x = std::log(x);
  const double log_ten = std::log(10);
  // The volatile store keeps the division, and the logarithms before it, ahead of the test.
  volatile double quotient = log_x / log_ten;
  // A C library whose logarithm of zero raises no flag still returns an infinity.
  if (std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0 || !std::isfinite(quotient)) {
    throw RunTimeFailure(FailureKind::kNoLogarithm, {});
  }
  return quotient;
}

double RoundToThousandths(double c) {
  return IntegerPart((c * 1000) + 0.5) / 1000;
}

namespace {

// The relation step by step, as published: every value CombinedMagnitude gives is this one's.
double CombinedMagnitudeByTheRelation(double m1, double m2) {
  const double p1 = RequireFinite(std::pow(10, kFluxFactor * m1));
  const double p2 = RequireFinite(std::pow(10, kFluxFactor * m2));
  const double sum = RequireFinite(p1 + p2);
  const double c = Log10(sum) / kFluxFactor;
  return RoundToThousandths(c);
}

// For |m1|, |m2| <= 100 the relation's c, unrounded, to within 2e-13, with exp in place of pow
// (three times cheaper). Each 10^y = exp(y ln 10), |y| <= 40, is off 10^y by at most 2.1e-14
// relatively (the rounding of y ln 10 < 92, and exp's own); pow's result is within one unit in
// the last place, 2.2e-16. So the two sums differ relatively by at most 2.3e-14, their
// logarithms (below 93 in magnitude, each within a unit, 1.4e-14) by 5.2e-14, and after the
// divisions by ln 10 and by -0.4, with their roundings, the two values of c by 1.2e-13. The
// margin is eight thousand times that, room for a C library a few units off as well.
constexpr double kEstimatedMagnitudeLimit = 100;
constexpr double kEstimateMargin = 1e-9;

double EstimateUnroundedMagnitude(double m1, double m2) {
  const double ln_ten = std::log(10.0);
  const double sum = std::exp(kFluxFactor * m1 * ln_ten) + std::exp(kFluxFactor * m2 * ln_ten);
  return std::log(sum) / ln_ten / kFluxFactor;
}

}  // namespace

// Rounding to thousandths is monotonic, so when both ends of the margin around the estimate
// round to the same thousandth, so does the relation's c, which lies between them: that
// thousandth is the relation's result. Only a c within 1e-9 of a rounding boundary (one pair in
// 500,000 where c falls anywhere), or magnitudes beyond 100, where powers can overflow or
// vanish and the relation's failures apply, take the relation's own road.
double CombinedMagnitude(double m1, double m2) {
  if (std::fabs(m1) <= kEstimatedMagnitudeLimit && std::fabs(m2) <= kEstimatedMagnitudeLimit) {
    const double estimate = EstimateUnroundedMagnitude(m1, m2);
    const double below = RoundToThousandths(estimate - kEstimateMargin);
    if (below == RoundToThousandths(estimate + kEstimateMargin)) return below;
  }
  return CombinedMagnitudeByTheRelation(m1, m2);
}

}  // namespace rimag
