#include "ui/window_centring.h"

#include <cfenv>
#include <cmath>
#include <cstdint>

namespace rimag::ui {

namespace {

// Half of the difference between the screen's and the window's size, in single precision, with
// the status test (invalid, division by zero, overflow) after the division. The volatile store
// keeps the division ahead of the test. Where the floating-point environment has no such flags
// (WebAssembly's), a result that is not finite is the sign of the same faults.
float HalfOf(float screen, float window) {
#if defined(FE_INVALID) && defined(FE_DIVBYZERO) && defined(FE_OVERFLOW)
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile float half = (screen - window) / 2.0f;
  if (std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) != 0) {
    throw WindowGeometryFault();
  }
#else
  volatile float half = (screen - window) / 2.0f;
  if (!std::isfinite(half)) throw WindowGeometryFault();
#endif
  return half;
}

}  // namespace

WindowPosition CentredPosition(float window_width, float window_height, float screen_width,
                               float screen_height) {
  WindowPosition position{};
  position.left = HalfOf(screen_width, window_width);
  position.top = HalfOf(screen_height, window_height);
  return position;
}

bool FrameFitsOnScreen(const FrameWidths& frame, int screen_width, int screen_height) {
  if (frame.left < 0 || frame.top < 0 || frame.right < 0 || frame.bottom < 0) return false;
  // In 64 bits: two widths near the largest int do not wrap round to a small sum.
  return std::int64_t{frame.left} + frame.right < screen_width &&
         std::int64_t{frame.top} + frame.bottom < screen_height;
}

}  // namespace rimag::ui
