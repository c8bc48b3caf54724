#include "app/icon_image.h"

#include <QPixmap>
#include <cstdint>

#include "app/icon_pixels.h"

namespace rimag::app {

QImage IconImage() {
  const IconPixels icon = DrawIcon();
  QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < kIconSize; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < kIconSize; ++x) {
      // Every pixel is either opaque or fully transparent, so premultiplying changes nothing.
      row[x] = icon.opaque[y][x] ? (0xFF000000u | kIconPalette[icon.colour[y][x]]) : 0u;
    }
  }
  return image;
}

QIcon WindowIcon() {
  return QIcon(QPixmap::fromImage(IconImage()));
}

}  // namespace rimag::app
