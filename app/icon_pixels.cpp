#include "app/icon_pixels.h"

namespace rimag::app {

namespace {

constexpr int kSquareSize = 16;

void DrawSquare(IconPixels& icon, int left, int top, std::uint8_t fill) {
  for (int y = top; y < top + kSquareSize; ++y) {
    for (int x = left; x < left + kSquareSize; ++x) {
      const bool border =
          x == left || y == top || x == left + kSquareSize - 1 || y == top + kSquareSize - 1;
      icon.colour[y][x] = border ? kWhite : fill;
      icon.opaque[y][x] = true;
    }
  }
}

// White where the dot falls on blue, black elsewhere, so that it shows on every square.
void DrawDot(IconPixels& icon, int x, int y) {
  icon.colour[y][x] = icon.colour[y][x] == kBlue ? kWhite : kBlack;
}

// An arrowhead with its tip at (x, y), pointing down and to the right.
void DrawArrowhead(IconPixels& icon, int x, int y) {
  for (int back = 1; back <= 3; ++back) {
    DrawDot(icon, x - back, y);
    DrawDot(icon, x, y - back);
  }
}

}  // namespace

IconPixels DrawIcon() {
  IconPixels icon;
  DrawSquare(icon, 1, 1, kBlue);
  DrawSquare(icon, 8, 8, kLime);
  DrawSquare(icon, 15, 15, kRed);
  for (int step = 4; step <= 28; step += 2) DrawDot(icon, step, step);
  DrawArrowhead(icon, 20, 20);
  DrawArrowhead(icon, 28, 28);
  return icon;
}

}  // namespace rimag::app
