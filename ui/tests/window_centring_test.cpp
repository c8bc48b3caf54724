#include "ui/window_centring.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace rimag::ui {
namespace {

TEST(CentredPosition, HalvesTheDifferenceInSinglePrecision) {
  const struct {
    float window_width, window_height, screen_width, screen_height;
    float left, top;
  } cases[] = {
      {6030, 5790, 28800, 16200, 11385, 5205},
      {6000, 5000, 6005, 5000, 2.5f, 0},          // an odd difference keeps its half twip
      {30000, 20000, 28800, 16200, -600, -1900},  // larger than the screen: negative, not clamped
      {0, 0, 0, 0, 0, 0},
      {1, 1, 33554432, 33554432, 16777216, 16777216},  // 33554431 rounds in single precision
  };
  for (const auto& c : cases) {
    const WindowPosition position =
        CentredPosition(c.window_width, c.window_height, c.screen_width, c.screen_height);
    EXPECT_EQ(position.left, c.left) << c.screen_width << " - " << c.window_width;
    EXPECT_EQ(position.top, c.top) << c.screen_height << " - " << c.window_height;
  }
}

TEST(CentredPosition, AFloatingPointFaultIsAWindowGeometryFault) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  for (const auto& [window, screen] : {std::pair{-kMax, kMax}, std::pair{kInfinity, kInfinity}}) {
    EXPECT_THROW(CentredPosition(window, 0, screen, 0), WindowGeometryFault);
    EXPECT_THROW(CentredPosition(0, window, 0, screen), WindowGeometryFault);
  }
}

TEST(FrameFitsOnScreen, RefusesNegativeWidthsAndFramesWithoutRoomForTheWindow) {
  constexpr int kMax = std::numeric_limits<int>::max();
  const struct {
    FrameWidths frame;
    bool fits;
  } cases[] = {
      {{1, 23, 1, 1}, true},     // a title bar
      {{0, 0, 0, 0}, true},      // no frame
      {{639, 0, 640, 0}, true},  // one pixel of the screen's width left
      {{0, 511, 0, 512}, true},
      {{640, 0, 640, 0}, false},  // as wide as the screen
      {{0, 512, 0, 512}, false},  // as high as the screen
      {{3000, 3000, 3000, 3000}, false},
      {{32767, 32767, 32767, 32767}, false},
      {{-1, 0, 0, 0}, false},
      {{0, -1, 0, 0}, false},
      {{0, 0, -1, 0}, false},
      {{0, 0, 0, -1}, false},
      {{-500, 0, 600, 0}, false},   // a sum inside the screen does not hide a negative width
      {{kMax, 0, kMax, 0}, false},  // a sum beyond an int does not wrap round
      {{0, kMax, 0, 2}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FrameFitsOnScreen(c.frame, 1280, 1024), c.fits)
        << c.frame.left << ", " << c.frame.top << ", " << c.frame.right << ", " << c.frame.bottom;
  }
}

}  // namespace
}  // namespace rimag::ui
