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

}  // namespace
}  // namespace rimag::ui
