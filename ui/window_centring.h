// Where the window goes so that it is centred on the screen, in twips and single precision.
#pragma once

#include <stdexcept>

namespace rimag::ui {

// The run-time failure of the centring: a division of the window geometry that raised invalid,
// divide-by-zero or overflow. It goes to the default handling of failures, as the calculation's
// do; it names no field, since the geometry is no field.
class WindowGeometryFault : public std::runtime_error {
 public:
  WindowGeometryFault() : std::runtime_error("floating-point fault in the window's geometry") {}
};

struct WindowPosition {
  float left;
  float top;
};

// left = (screen width - window width) / 2 and top = (screen height - window height) / 2, each
// division followed by a test of the floating-point status (invalid, divide-by-zero, overflow),
// which raises WindowGeometryFault. Nothing is rounded to whole twips and nothing is clamped: an odd
// difference keeps its half twip, and a window larger than the screen gets a negative edge.
WindowPosition CentredPosition(float window_width, float window_height, float screen_width,
                               float screen_height);

}  // namespace rimag::ui
