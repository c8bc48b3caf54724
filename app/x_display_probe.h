// Whether the X server that DISPLAY names answers, asked with a time limit: the toolkit itself
// would print several lines for a display that cannot be reached, and wait forever for one
// that accepts the connection but never answers.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace rimag::app {

inline constexpr std::chrono::seconds kXDisplayAnswerLimit{10};

// Empty when the window system will not be X (another platform or a Wayland display named),
// or when the X server answers within `limit`; otherwise the one line to print.
std::optional<std::string> UnreachableXDisplayMessage(
    std::chrono::milliseconds limit = kXDisplayAnswerLimit);

}  // namespace rimag::app
