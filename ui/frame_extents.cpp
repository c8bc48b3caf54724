/*
 * Makes a window's native counterpart and reads the frame margins the toolkit holds for it.
 */
#include <QWidget>
#include <QWindow>

#include "ui/frame_extents.h"

namespace rimag::ui {

std::optional<QMargins> NativeWindowFrameMargins(QWidget& window) {
  // Called for its side effect: without a native window, windowHandle() can be null.
  window.winId();
  const QWindow* native = window.windowHandle();
  if (native == nullptr) return std::nullopt;
  return native->frameMargins();
}

}  // namespace rimag::ui
