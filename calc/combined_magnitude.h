// The magnitude of the summed light of two stars.
#pragma once

namespace rimag {

// The base-10 logarithm of x: ln x / ln 10. A positive finite x has one and raises no flag; any
// other x is divided through with the floating-point status tested after the division, and
// raises RunTimeFailure (no logarithm), as for a sum of zero.
double Log10(double x);

// Rounds c half up to thousandths: IntegerPart((c 1000) + 0.5) / 1000, so that a value halfway
// between two thousandths goes to the upper one, for negative values as for positive ones.
double RoundToThousandths(double c);

// The combined magnitude of m1 and m2 rounded half up to thousandths:
// c = Log10(10^(-0.4 m1) + 10^(-0.4 m2)) / -0.4, then RoundToThousandths(c).
// Raises RunTimeFailure (overflow) where a power or the sum is infinite.
double CombinedMagnitude(double m1, double m2);

}  // namespace rimag
