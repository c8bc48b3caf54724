// Whether the X server that DISPLAY names answers, asked with a time limit: the toolkit itself
// would print several lines for a display that cannot be reached, and wait forever for one
// that accepts the connection but never answers.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace rimag::app {

#ifdef RIMAG_TEST_X_DISPLAY_ANSWER_LIMIT_MS
// Only in rimag_short_display_limit, the tests' own build of the program (app/CMakeLists.txt),
// so that the tests that wait the limit out take a second each; never in the program itself.
inline constexpr std::chrono::milliseconds kXDisplayAnswerLimit{
    RIMAG_TEST_X_DISPLAY_ANSWER_LIMIT_MS};
#else
inline constexpr std::chrono::milliseconds kXDisplayAnswerLimit = std::chrono::seconds(10);
#endif

// Empty when the toolkit will not end up on X: QT_QPA_PLATFORM names no xcb, or names a Wayland
// platform before it (or is unset in a Wayland session) and the Wayland display answers. Empty
// too when the X server answers within `limit`. Otherwise the one line to print, also when X
// is left to fall back on and DISPLAY is unset.
[[nodiscard]] std::optional<std::string> UnreachableXDisplayMessage(
    std::chrono::milliseconds limit = kXDisplayAnswerLimit);

}  // namespace rimag::app
