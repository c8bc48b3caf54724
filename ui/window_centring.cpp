#include "ui/window_centring.h"

#include "calc/floating_point_status.h"
#include "calc/run_time_failure.h"

namespace rimag::ui {

namespace {

// Half of `difference`, in single precision, with the status test after the division. The
// volatile store keeps the division ahead of the test.
float HalfOf(float screen, float window) {
  ClearFloatingPointStatus();
  volatile float half = (screen - window) / 2.0f;
  if (FloatingPointFaultRaised()) {
    throw RunTimeFailure(FailureKind::kFloatingPointFault, {});
  }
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

}  // namespace rimag::ui
