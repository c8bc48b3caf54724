// The two elementary functions of the combined magnitude, each the double nearest to the exact
// value (round to nearest, ties to even), as IEEE 754 recommends for them. The C library's pow
// and log are within a unit or so of it, but which unit differs between libraries and between
// the code paths one library picks for the processor at run time; these give one result on
// every machine.
//
// Both follow IEEE double arithmetic at the edges: a result beyond the largest double is
// infinite, one below the smallest subnormal is zero, and one in the subnormal range has the
// precision a subnormal has.
#pragma once

namespace rimag {

// 10^y, correctly rounded. An infinite y gives infinity or zero, a NaN gives NaN.
double CorrectlyRoundedPowerOfTen(double y);

// ln x, correctly rounded. Zero gives minus infinity, a negative x or NaN gives NaN, and plus
// infinity gives plus infinity.
double CorrectlyRoundedNaturalLogarithm(double x);

}  // namespace rimag
