// The magnitude of the summed light of two stars.
#pragma once

namespace rimag {

// The base-10 logarithm of x: ln x / ln 10, each logarithm correctly rounded. Any x but a
// positive finite one (zero, a sum of powers that both vanished, among them) raises
// RunTimeFailure (no logarithm).
double Log10(double x);

// Rounds c half up to thousandths: IntegerPart((c 1000) + 0.5) / 1000, so that a value halfway
// between two thousandths goes to the upper one, for negative values as for positive ones.
double RoundToThousandths(double c);

// The combined magnitude of m1 and m2 rounded half up to thousandths:
// c = Log10(10^(-0.4 m1) + 10^(-0.4 m2)) / -0.4, then RoundToThousandths(c), each power of ten
// correctly rounded.
// Raises RunTimeFailure (overflow) where a power or the sum is infinite.
double CombinedMagnitude(double m1, double m2);

}  // namespace rimag
