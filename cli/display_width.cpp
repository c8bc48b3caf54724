/*
 * Sums terminal columns over a UTF-8 text by decoding one code point at a time and asking IsWide
 * whether it takes two.
 */
#include "cli/display_width.h"

namespace rimag::cli {

namespace {

bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    char32_t code = lead;
    // The lead byte alone decides the length; 0xC0, 0xC1 and 0xF5 upwards never start valid UTF-8,
    // so they keep length 1.
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    }
    if (i + length > text.size()) length = 1;  // a cut sequence counts byte by byte
    // Each further byte adds six bits: E5 90 88 starts as 5, becomes 0x150, then 0x5408, which
    // IsWide finds between 0x4E00 and 0x9FFF.
    for (std::size_t k = 1; k < length; ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (length == 1 && lead >= 0x80) code = 0xFFFD;  // a stray byte shows as one replacement
    width += IsWide(code) ? 2 : 1;
    i += length;
  }
  return width;
}

}  // namespace rimag::cli
