// The single-star colour relations. Each is a pure function of doubles whose grouping is the
// order in which it is computed; every constant is the double nearest to the decimal written.
#pragma once

namespace rimag {

// B from V and the colour index: B = (B-V) + V.
// Used when B is missing (reads as zero).
double BFromColour(double v, double b_minus_v);

// The colour index from B and V: B-V = B - V.
// Used when B is given; it replaces whatever B-V the user typed.
double ColourFromB(double v, double b);

// R from V and B-V: R = V - ((0.508 (B-V)) + 0.04).
// Fixed linear colour relation, stated with the program's help text.
double RMagnitude(double v, double b_minus_v);

// I from V and B-V: I = V - ((0.9912 (B-V)) + 0.051).
// Fixed linear colour relation, stated with the program's help text.
double IMagnitude(double v, double b_minus_v);

// Cousins Ic from B and B-V: Ic = B - (2.36 (B-V)).
// Natali F., Natali G., Pompei E., Pedichini F., 1994, A&A 289, 756.
double Ic236Magnitude(double b, double b_minus_v);

// Ic from V and B, taking V-Ic equal to B-V: Ic = (2 V) - B.
// The factor is the exact integer 2.
double IcVIMagnitude(double v, double b);

// Cousins Rc from V and B-V: Rc = V - (0.5 (B-V)).
// Fixed linear colour relation (R = V - 0.5 (B-V)).
double RcMagnitude(double v, double b_minus_v);

// The colour U-B from B-V, in three linear pieces chosen by two strict tests:
// (-0.06 (B-V)) + 0.08; below 0: (5.2 (B-V)) + 0.12; above 0.6: (2 (B-V)) - 1.19.
double UMinusB(double b_minus_v);

// U from B and B-V: U = (U-B) + B, with U-B from UMinusB.
double UMagnitude(double b, double b_minus_v);

}  // namespace rimag
