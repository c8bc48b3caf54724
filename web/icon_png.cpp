/*
 * Builds a PNG in memory from the icon's pixel table. The pixels are enlarged into rows, deflated
 * by zlib in one call, and stored as a single IDAT chunk between IHDR and IEND. All chunks are
 * appended to one string, so the order of the calls is the order in the file.
 */
#include "web/icon_png.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "app/icon_pixels.h"

namespace rimag::web {

namespace {

void PutBigEndian32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// A chunk: its length, type and data, and the CRC of type and data.
void PutChunk(std::string& out, std::string_view type, std::string_view data) {
  PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type) + std::string(data);
  out += typed;
  PutBigEndian32(out,
                 static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                  static_cast<uInt>(typed.size()))));
}

// The image's rows, each after its filter byte (0, none), four bytes a pixel.
std::vector<Bytef> Scanlines(const app::IconPixels& icon, int scale) {
  const int side = app::kIconSize * scale;
  std::vector<Bytef> rows;
  // One filter byte and four bytes a pixel in each row: 32 * 129 = 4128 bytes at scale 1.
  rows.reserve(static_cast<std::size_t>(side) * (1 + 4 * static_cast<std::size_t>(side)));
  for (int y = 0; y < side; ++y) {
    rows.push_back(0);
    for (int x = 0; x < side; ++x) {
      // Integer division repeats source pixels: at scale 6, x from 0 to 5 reads column 0 and x = 6
      // reads column 1.
      const int row = y / scale, column = x / scale;
      const std::uint32_t rgb = app::kIconPalette[icon.colour[row][column]];
      rows.push_back(static_cast<Bytef>(rgb >> 16));
      rows.push_back(static_cast<Bytef>((rgb >> 8) & 0xFF));
      rows.push_back(static_cast<Bytef>(rgb & 0xFF));
      rows.push_back(icon.opaque[row][column] ? 0xFF : 0);
    }
  }
  return rows;
}

}  // namespace

std::string IconPng(int scale) {
  const std::vector<Bytef> rows = Scanlines(app::DrawIcon(), scale);
  // Goes in as the room available and comes back as the bytes written; packed keeps its full size,
  // so IDAT must take packed_size.
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<Bytef> packed(packed_size);
  if (compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("cannot compress the icon");
  }
  const auto side = static_cast<std::uint32_t>(app::kIconSize * scale);
  std::string header;
  PutBigEndian32(header, side);
  PutBigEndian32(header, side);
  // The explicit length keeps the zero bytes; without it the string would end after \x06 and IHDR
  // would hold 10 bytes, not 13.
  header +=
      std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT",
           std::string_view(reinterpret_cast<const char*>(packed.data()), packed_size));
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace rimag::web
