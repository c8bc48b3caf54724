// Whether the window system is one a program reaches through the environment (X11's DISPLAY,
// Wayland's WAYLAND_DISPLAY), so that its absence can be told before the toolkit starts.
#pragma once

#include <optional>
#include <string>

namespace rimag::app {

// True on X11 and Wayland systems. False on Windows, where every program runs on a desktop of
// the session it was started in and no variable names it.
[[nodiscard]] bool DisplayIsNamedByEnvironment();

// Where the environment names a display: empty when it will answer (or cannot be asked before
// the toolkit starts), otherwise the one line to print.
[[nodiscard]] std::optional<std::string> NamedDisplayFailure();

}  // namespace rimag::app
