// The frame the window manager will draw around the main window, asked for before the window is
// first shown, where the toolkit cannot know it by then.
#pragma once

#include <QMargins>
#include <chrono>
#include <optional>

class QWidget;

namespace rimag::ui {

// How long the start-up waits for the window manager's answer.
inline constexpr std::chrono::milliseconds kFrameExtentsAnswerLimit{150};

// The widths of the frame around `window`, a top-level window not shown yet, in the toolkit's
// logical pixels: until the native window exists the toolkit's frameGeometry() is the client
// area alone. Under X11 the window manager is asked; empty where it cannot tell (no window
// manager, one that does not offer the request, or one that does not answer within the limit).
// Elsewhere (Windows, Wayland, offscreen) the toolkit's native window tells. Creates the
// window's native window (the question is about it), but never shows it.
[[nodiscard]] std::optional<QMargins> FrameExtentsBeforeFirstShow(
    QWidget& window, std::chrono::milliseconds limit = kFrameExtentsAnswerLimit);

// The frame the toolkit itself knows once it has made the native window of `window` (made
// here, not shown): on Windows from the window style, offscreen or under Wayland the frame the
// toolkit draws itself.
[[nodiscard]] std::optional<QMargins> NativeWindowFrameMargins(QWidget& window);

}  // namespace rimag::ui
