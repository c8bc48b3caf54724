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
// which raises WindowGeometryFault. Nothing is rounded to whole twips and nothing is clamped: an
// odd difference keeps its half twip, and a window larger than the screen gets a negative edge.
WindowPosition CentredPosition(float window_width, float window_height, float screen_width,
                               float screen_height);

// The widths of the frame a window manager says it will draw around the window, in the
// toolkit's logical pixels.
struct FrameWidths {
  int left;
  int top;
  int right;
  int bottom;
};

// Whether a frame of these widths can be around a window on a screen of this size: none is
// negative, and the frame leaves room for a client area, left + right below the screen's width
// and top + bottom below its height. A window manager that answers otherwise would have the
// window placed off the screen; its answer is no answer.
[[nodiscard]] bool FrameFitsOnScreen(const FrameWidths& frame, int screen_width, int screen_height);

}  // namespace rimag::ui
