#include "calc/relations.h"

// This file is compiled with floating-point contraction off: a fused multiply-add would change
// the last bit of R = V - ((0.508 (B-V)) + 0.04) and its siblings.

namespace rimag {

double BFromColour(double v, double b_minus_v) {
  return b_minus_v + v;
}

double ColourFromB(double v, double b) {
  return b - v;
}

double RMagnitude(double v, double b_minus_v) {
  return v - ((0.508 * b_minus_v) + 0.04);
}

double IMagnitude(double v, double b_minus_v) {
  return v - ((0.9912 * b_minus_v) + 0.051);
}

double Ic236Magnitude(double b, double b_minus_v) {
  return b - (2.36 * b_minus_v);
}

double IcVIMagnitude(double v, double b) {
  return (2 * v) - b;
}

double RcMagnitude(double v, double b_minus_v) {
  return v - (0.5 * b_minus_v);
}

double UMinusB(double b_minus_v) {
  // Both tests are always made, in this order; at most one of them holds, and 0 and 0.6
  // themselves take the middle piece.
  double u_minus_b = (-0.06 * b_minus_v) + 0.08;
  if (b_minus_v < 0) u_minus_b = (5.2 * b_minus_v) + 0.12;
  if (b_minus_v > 0.6) u_minus_b = (2 * b_minus_v) - 1.19;
  return u_minus_b;
}

double UMagnitude(double b, double b_minus_v) {
  return UMinusB(b_minus_v) + b;
}

}  // namespace rimag
