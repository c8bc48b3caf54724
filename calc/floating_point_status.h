// Clearing and testing the IEEE 754 exception flags around one division. On x86-64 with glibc
// every double and float operation, the C library's logarithm included, runs in SSE, so the
// flags live in MXCSR and two instructions do what <cfenv> does with a slower round trip
// through the x87 state as well. Elsewhere (Windows' C library computes its logarithm on the
// x87 unit) <cfenv> tests both.
#pragma once

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__x86_64__) && defined(__SSE2__) && defined(__GLIBC__)
#define RIMAG_STATUS_IN_MXCSR 1
#include <xmmintrin.h>
#else
#include <cfenv>
#endif

namespace rimag {

inline void ClearFloatingPointStatus() {
#if RIMAG_STATUS_IN_MXCSR
  _mm_setcsr(_mm_getcsr() & ~0x3Fu);  // the six sticky exception flags
#else
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

// True when invalid operation, division by zero or overflow has been raised since the clear.
inline bool FloatingPointFaultRaised() {
#if RIMAG_STATUS_IN_MXCSR
  constexpr unsigned kInvalid = 0x01;
  constexpr unsigned kDivideByZero = 0x04;
  constexpr unsigned kOverflow = 0x08;
  return (_mm_getcsr() & (kInvalid | kDivideByZero | kOverflow)) != 0;
#else
  return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
#endif
}

}  // namespace rimag
