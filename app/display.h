// A missing display is one clear line and exit status 1, not the toolkit's abort.
#pragma once

#include <optional>
#include <string>

namespace rimag::app {

// Empty on Windows, and when the environment names a display (DISPLAY or WAYLAND_DISPLAY) or
// a platform (QT_QPA_PLATFORM) and, where that is X, the X server named answers in time;
// otherwise the one line to print.
[[nodiscard]] std::optional<std::string> MissingDisplayMessage();

// From here on a fatal message of the toolkit, such as a display named but not reachable, is
// printed as one line and ends the program with status 1 instead of aborting with a core dump.
void ExitCleanlyOnToolkitFatal();

}  // namespace rimag::app
