// The program's icon as 32 x 32 indices into the standard 16-colour palette, with a mask.
#pragma once

#include <array>
#include <cstdint>

namespace rimag::app {

inline constexpr int kIconSize = 32;

// The standard 16-colour palette as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kIconPalette{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kRed = 9;
inline constexpr std::uint8_t kLime = 10;
inline constexpr std::uint8_t kBlue = 12;
inline constexpr std::uint8_t kWhite = 15;

struct IconPixels {
  std::array<std::array<std::uint8_t, kIconSize>, kIconSize> colour{};  // [y][x]
  std::array<std::array<bool, kIconSize>, kIconSize> opaque{};          // [y][x]
};

// Three overlapping squares stepping down to the right, blue, green and red, each 16 pixels
// with a one-pixel white border, the later over the earlier; a dotted diagonal, white over blue
// and black elsewhere, with arrowheads pointing down-right in the green and the red squares.
IconPixels DrawIcon();

}  // namespace rimag::app
