// Windows: the frame comes from the window style, which the toolkit applies when it makes the
// native window.
#include "ui/frame_extents.h"

namespace rimag::ui {

std::optional<QMargins> FrameExtentsBeforeFirstShow(QWidget& window,
                                                    std::chrono::milliseconds /*limit*/) {
  return NativeWindowFrameMargins(window);
}

}  // namespace rimag::ui
