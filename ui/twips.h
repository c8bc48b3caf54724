// Twips (1/1440 inch) and the toolkit's logical pixels: 96 logical dots per inch, so 15 twips
// to a pixel. Qt's high-dpi scaling maps logical pixels onto the device.
#pragma once

namespace rimag::ui {

inline constexpr int kTwipsPerPixel = 15;

constexpr int TwipsToPixels(int twips) {
  return twips / kTwipsPerPixel;
}
constexpr int PixelsToTwips(int pixels) {
  return pixels * kTwipsPerPixel;
}

}  // namespace rimag::ui
