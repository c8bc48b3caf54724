// Whether the window system is one a program reaches through the environment (X11's DISPLAY,
// Wayland's WAYLAND_DISPLAY), so that its absence can be told before the toolkit starts.
#pragma once

namespace rimag::app {

// True on X11 and Wayland systems. False on Windows, where every program runs on a desktop of
// the session it was started in and no variable names it.
bool DisplayIsNamedByEnvironment();

}  // namespace rimag::app
