// Powers of ten and natural logarithms for tests, computed independently of the code under
// test: with MPFR at 256 bits, then rounded once to the nearest double (subnormals included).
#pragma once

#include <mpfr.h>

namespace rimag::test_support {

namespace reference_detail {

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

inline double At256Bits(MpfrFunction function, double x) {
  mpfr_t argument;
  mpfr_t result;
  mpfr_init2(argument, 256);
  mpfr_init2(result, 256);
  mpfr_set_d(argument, x, MPFR_RNDN);
  function(result, argument, MPFR_RNDN);
  const double rounded = mpfr_get_d(result, MPFR_RNDN);
  mpfr_clear(argument);
  mpfr_clear(result);
  return rounded;
}

}  // namespace reference_detail

inline double ReferencePowerOfTen(double y) {
  return reference_detail::At256Bits(mpfr_exp10, y);
}

inline double ReferenceNaturalLogarithm(double x) {
  return reference_detail::At256Bits(mpfr_log, x);
}

}  // namespace rimag::test_support
