// Windows and the other platforms without X11: the toolkit's frame geometry stands for the frame
// (on Windows it is computed from the window style before the first show).
#include "ui/frame_extents.h"

namespace rimag::ui {

std::optional<QMargins> FrameExtentsBeforeFirstShow(QWidget& /*window*/,
                                                    std::chrono::milliseconds /*limit*/) {
  return std::nullopt;
}

}  // namespace rimag::ui
