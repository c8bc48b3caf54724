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
// logical pixels. Empty where nobody answers: no window manager, one that does not offer the
// request or does not answer within the limit, or a platform where the toolkit's own
// frameGeometry() already includes the frame. May create the window's native window (the
// question is asked about it), but never shows it.
std::optional<QMargins> FrameExtentsBeforeFirstShow(QWidget& window,
                                                    std::chrono::milliseconds limit =
                                                        kFrameExtentsAnswerLimit);

}  // namespace rimag::ui
