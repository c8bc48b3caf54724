// The single-star colour relations. Each is a pure function of doubles whose grouping is the
// order in which it is computed; every constant is the double nearest to the decimal written.
//
// References: only the Ic relation of Ic236Magnitude has a published source known to this
// program (Natali et al. 1994, below). The R and I relations are the ones the program states in
// its help message; the Rc and U-B relations are the program's own fixed approximations. No
// other source of their coefficients is known, and none is claimed here.
#pragma once

namespace rimag {

// B from V and the colour index.
//   Given:    v          V magnitude
//             b_minus_v  colour index B-V
//   Returned: B = (B-V) + V
//   Notes:    used when B is missing (reads as zero).
double BFromColour(double v, double b_minus_v);

// The colour index from B and V.
//   Given:    v, b       V and B magnitudes
//   Returned: B-V = B - V
//   Notes:    used when B is given; it replaces whatever B-V the user typed.
double ColourFromB(double v, double b);

// R (Johnson-like) from V and B-V.
//   Given:    v, b_minus_v
//   Returned: R = V - ((0.508 (B-V)) + 0.04)
//   Notes:    a fixed linear colour relation, stated in the program's help message as
//             "R = V - ( 0.508 x (B-V) + 0.040 )".
//   References: none known beyond the help message.
double RMagnitude(double v, double b_minus_v);

// I (Johnson-like) from V and B-V.
//   Given:    v, b_minus_v
//   Returned: I = V - ((0.9912 (B-V)) + 0.051)
//   Notes:    a fixed linear colour relation, stated in the program's help message as
//             "I = V - ( 0.9912 x (B-V) + 0.051 )".
//   References: none known beyond the help message.
double IMagnitude(double v, double b_minus_v);

// Cousins Ic from B and B-V.
//   Given:    b, b_minus_v
//   Returned: Ic = B - (2.36 (B-V))
//   References: Natali F., Natali G., Pompei E., Pedichini F., 1994, A&A 289, 756.
double Ic236Magnitude(double b, double b_minus_v);

// Ic from V and B, taking V-Ic equal to B-V.
//   Given:    v, b
//   Returned: Ic = (2 V) - B
//   Notes:    the factor is the exact integer 2; the window labels the row "B-V=V-Ic".
double IcVIMagnitude(double v, double b);

// Cousins Rc from V and B-V.
//   Given:    v, b_minus_v
//   Returned: Rc = V - (0.5 (B-V))
//   Notes:    the window labels the row "R=V-0.5(B-V)".
//   References: none known; the program's own approximation.
double RcMagnitude(double v, double b_minus_v);

// The colour U-B from B-V, in three linear pieces chosen by two strict tests.
//   Given:    b_minus_v
//   Returned: (-0.06 (B-V)) + 0.08; below 0: (5.2 (B-V)) + 0.12; above 0.6: (2 (B-V)) - 1.19
//   Notes:    the pieces do not join: at B-V = 0 the middle piece gives 0.08 and the one below
//             tends to 0.12; at 0.6 the middle gives 0.044 and the one above tends to 0.01.
//   References: none known; the program's own approximation.
double UMinusB(double b_minus_v);

// U from B and B-V.
//   Given:    b, b_minus_v
//   Returned: U = (U-B) + B, with U-B from UMinusB
double UMagnitude(double b, double b_minus_v);

}  // namespace rimag
