/*
 * Answers the display questions for X11 and Wayland systems through the X probe.
 */
#include "app/display_platform.h"

#include "app/x_display_probe.h"

namespace rimag::app {

bool DisplayIsNamedByEnvironment() {
  return true;
}

std::optional<std::string> NamedDisplayFailure() {
  return UnreachableXDisplayMessage();
}

}  // namespace rimag::app
