// The integer part of a double, toward minus infinity, as the combined column's rounding takes
// it.
#pragma once

#include <cmath>

namespace rimag {

// The greatest whole number not above `x`, as a double: -2.3 gives -3, 2.7 gives 2.
inline double IntegerPart(double x) {
  return std::floor(x);
}

}  // namespace rimag
