// Writes the program's icon: `icon_generator ICO_FILE [PNG_FILE]`. The ICO holds one 32 x 32
// image with 4 bits per pixel in the standard 16-colour palette and a one-bit transparency mask;
// the PNG is the same image for desktop menus.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "app/icon_image.h"
#include "app/icon_pixels.h"

namespace {

using rimag::app::kIconPalette;
using rimag::app::kIconSize;

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
  }
}

std::vector<std::uint8_t> EncodeIco(const rimag::app::IconPixels& icon) {
  constexpr std::uint32_t kColourRowBytes = kIconSize / 2;  // 4 bits a pixel, already 4-aligned
  constexpr std::uint32_t kMaskRowBytes = 4;                // 32 bits, padded to 4 bytes
  constexpr std::uint32_t kHeaderBytes = 40;
  constexpr std::uint32_t kPaletteBytes = 16 * 4;
  constexpr std::uint32_t kImageBytes =
      kHeaderBytes + kPaletteBytes + (kColourRowBytes + kMaskRowBytes) * kIconSize;

  std::vector<std::uint8_t> out;
  // ICONDIR
  Put16(out, 0);  // reserved
  Put16(out, 1);  // type: icon
  Put16(out, 1);  // one image
  // ICONDIRENTRY
  out.push_back(kIconSize);
  out.push_back(kIconSize);
  out.push_back(16);  // colours
  out.push_back(0);   // reserved
  Put16(out, 1);      // planes
  Put16(out, 4);      // bits per pixel
  Put32(out, kImageBytes);
  Put32(out, 6 + 16);  // offset of the image
  // BITMAPINFOHEADER; the height counts the colour bitmap and the mask.
  Put32(out, kHeaderBytes);
  Put32(out, kIconSize);
  Put32(out, 2 * kIconSize);
  Put16(out, 1);  // planes
  Put16(out, 4);  // bits per pixel
  Put32(out, 0);  // no compression
  Put32(out, (kColourRowBytes + kMaskRowBytes) * kIconSize);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 16);  // colours used
  Put32(out, 0);
  for (const std::uint32_t rgb : kIconPalette) {
    out.push_back(static_cast<std::uint8_t>(rgb & 0xFF));  // blue, green, red, reserved
    out.push_back(static_cast<std::uint8_t>((rgb >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((rgb >> 16) & 0xFF));
    out.push_back(0);
  }
  // Rows bottom-up. Transparent pixels are colour 0 with the mask bit set.
  for (int y = kIconSize - 1; y >= 0; --y) {
    for (int x = 0; x < kIconSize; x += 2) {
      const auto pixel = [&](int px) { return icon.opaque[y][px] ? icon.colour[y][px] : 0; };
      out.push_back(static_cast<std::uint8_t>((pixel(x) << 4) | pixel(x + 1)));
    }
  }
  for (int y = kIconSize - 1; y >= 0; --y) {
    for (int byte = 0; byte < 4; ++byte) {
      std::uint8_t bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (!icon.opaque[y][byte * 8 + bit]) bits |= static_cast<std::uint8_t>(0x80 >> bit);
      }
      out.push_back(bits);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: icon_generator ICO_FILE [PNG_FILE]\n");
    return 2;
  }
  const rimag::app::IconPixels icon = rimag::app::DrawIcon();
  const std::vector<std::uint8_t> ico = EncodeIco(icon);
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "icon_generator: cannot write %s\n", argv[1]);
    return 1;
  }
  if (argc == 3 && !rimag::app::IconImage().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "icon_generator: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
