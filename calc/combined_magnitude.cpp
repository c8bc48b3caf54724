#include "calc/combined_magnitude.h"

#include <cmath>
#include <limits>

#include "calc/floating_point_status.h"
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
  // it by ln 10, so only other arguments need the status test and its slow register accesses.
  if (x > 0 && x <= std::numeric_limits<double>::max()) return std::log(x) / std::log(10);
  ClearFloatingPointStatus();
  const double log_x = std::log(x);
  const double log_ten = std::log(10);
  // The volatile store keeps the division, and the logarithms before it, ahead of the test.
  volatile double quotient = log_x / log_ten;
  // A C library whose logarithm of zero raises no flag still returns an infinity.
  if (FloatingPointFaultRaised() || !std::isfinite(quotient)) {
    throw RunTimeFailure(FailureKind::kNoLogarithm, {});
  }
  return quotient;
}

double RoundToThousandths(double c) {
  return IntegerPart((c * 1000) + 0.5) / 1000;
}

double CombinedMagnitude(double m1, double m2) {
  const double p1 = RequireFinite(std::pow(10, kFluxFactor * m1));
  const double p2 = RequireFinite(std::pow(10, kFluxFactor * m2));
  const double sum = RequireFinite(p1 + p2);
  const double c = Log10(sum) / kFluxFactor;
  return RoundToThousandths(c);
}

}  // namespace rimag
