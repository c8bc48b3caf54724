// The program's icon as an image and as the window icon, built from its pixel table: the same
// pixels that the committed ICO decodes to, without reading a file or loading an image plugin.
#pragma once

#include <QIcon>
#include <QImage>

namespace rimag::app {

// 32 x 32, premultiplied ARGB (the format the ICO decodes to), transparent outside the squares.
QImage IconImage();

// The icon with the one 32 x 32 image, as the window and the task bar show it.
QIcon WindowIcon();

}  // namespace rimag::app
