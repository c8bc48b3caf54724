// Clearing and testing the IEEE 754 exception flags around one division. On x86-64 every double
// and float operation of the program runs in SSE, so the flags live in MXCSR and two
// instructions do what <cfenv> does with a slower round trip through the x87 state as well.
#pragma once

#if defined(__x86_64__) && defined(__SSE2__)
#include <xmmintrin.h>
#else
#include <cfenv>
#endif

namespace rimag {

inline void ClearFloatingPointStatus() {
#if defined(__x86_64__) && defined(__SSE2__)
  _mm_setcsr(_mm_getcsr() & ~0x3Fu);  // the six sticky exception flags
#else
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

// True when invalid operation, division by zero or overflow has been raised since the clear.
inline bool FloatingPointFaultRaised() {
#if defined(__x86_64__) && defined(__SSE2__)
  constexpr unsigned kInvalid = 0x01;
  constexpr unsigned kDivideByZero = 0x04;
  constexpr unsigned kOverflow = 0x08;
  return (_mm_getcsr() & (kInvalid | kDivideByZero | kOverflow)) != 0;
#else
  return std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0;
#endif
}

}  // namespace rimag
