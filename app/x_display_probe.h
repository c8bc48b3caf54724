// Whether the X server that DISPLAY names answers, asked with a time limit: the toolkit itself
// would print several lines for a display that cannot be reached, and wait forever for one
// that accepts the connection but never answers.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace rimag::app {

inline constexpr std::chrono::seconds kXDisplayAnswerLimit{10};

// Empty when the toolkit will not end up on X: QT_QPA_PLATFORM names no xcb, or names a Wayland
// platform before it (or is unset in a Wayland session) and the Wayland display answers. Empty
// too when the X server answers within `limit`. Otherwise the one line to print, also when X
// is left to fall back on and DISPLAY is unset.
std::optional<std::string> UnreachableXDisplayMessage(
    std::chrono::milliseconds limit = kXDisplayAnswerLimit);

}  // namespace rimag::app
