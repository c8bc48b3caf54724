// Whether a Wayland compositor listens where the environment says, told at once: a missing
// socket is the toolkit's cue to fall back to X.
#pragma once

namespace rimag::app {

// True when WAYLAND_SOCKET hands the program a connection, or when the socket that
// WAYLAND_DISPLAY names (in XDG_RUNTIME_DIR unless it is a path; "wayland-0" when unset) accepts
// a connection.
[[nodiscard]] bool WaylandDisplayAnswers();

}  // namespace rimag::app
