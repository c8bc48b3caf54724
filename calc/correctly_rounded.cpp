#include "calc/correctly_rounded.h"

#include <mpfr.h>

namespace rimag {

namespace {

// MPFR at the precision of a double, with the exponent range of one: in MPFR's convention
// (a significand in [1/2, 1)) the smallest subnormal, 2^-1074, has exponent -1073 and the
// largest double, just below 2^1024, exponent 1024. mpfr_subnormalize then rounds a result in
// the subnormal range once more, to the bits a subnormal keeps, so that every result is the
// double that IEEE arithmetic would round the exact value to.
constexpr mpfr_prec_t kDoublePrecision = 53;
constexpr mpfr_exp_t kDoubleMinExponent = -1073;
constexpr mpfr_exp_t kDoubleMaxExponent = 1024;

// The two numbers one evaluation needs, made once per thread: MPFR's numbers hold their own
// memory, and a thread of its own keeps an evaluation from seeing another's.
class Scratch {
 public:
  Scratch() {
    mpfr_init2(argument_, kDoublePrecision);
    mpfr_init2(result_, kDoublePrecision);
  }
  ~Scratch() {
    mpfr_clear(argument_);
    mpfr_clear(result_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  mpfr_ptr argument() { return argument_; }
  mpfr_ptr result() { return result_; }

 private:
  mpfr_t argument_;
  mpfr_t result_;
};

// The exponent range a caller of MPFR in this thread had, put back when the evaluation ends.
class DoubleExponentRange {
 public:
  DoubleExponentRange() : min_(mpfr_get_emin()), max_(mpfr_get_emax()) {
    mpfr_set_emin(kDoubleMinExponent);
    mpfr_set_emax(kDoubleMaxExponent);
  }
  ~DoubleExponentRange() {
    mpfr_set_emin(min_);
    mpfr_set_emax(max_);
  }
  DoubleExponentRange(const DoubleExponentRange&) = delete;
  DoubleExponentRange& operator=(const DoubleExponentRange&) = delete;

 private:
  mpfr_exp_t min_;
  mpfr_exp_t max_;
};

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

double Evaluate(MpfrFunction function, double x) {
  thread_local Scratch scratch;
  const DoubleExponentRange range;
  mpfr_set_d(scratch.argument(), x, MPFR_RNDN);  // exact: 53 bits hold any double
  int ternary = function(scratch.result(), scratch.argument(), MPFR_RNDN);
  ternary = mpfr_subnormalize(scratch.result(), ternary, MPFR_RNDN);
  (void)ternary;
  return mpfr_get_d(scratch.result(), MPFR_RNDN);  // exact: the result is already a double
}

}  // namespace

double CorrectlyRoundedPowerOfTen(double y) {
  return Evaluate(mpfr_exp10, y);
}

double CorrectlyRoundedNaturalLogarithm(double x) {
  return Evaluate(mpfr_log, x);
}

}  // namespace rimag
