#include "calc/utf8_character.h"

namespace rimag {

Utf8Character DecodeUtf8(std::string_view text) {
  constexpr Utf8Character kStray{U'\uFFFD', 1, false};
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t code = 0;
  // The range the second byte must lie in: narrower after the leads that could otherwise spell
  // an overlong form, a surrogate or a code point beyond U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kStray;
  }
  if (text.size() < length) return kStray;
  const auto second = static_cast<unsigned char>(text[1]);
  if (second < low || second > high) return kStray;
  code = (code << 6) | (second & 0x3F);
  for (std::size_t k = 2; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if (next < 0x80 || next > 0xBF) return kStray;
    code = (code << 6) | (next & 0x3F);
  }
  return {code, length, true};
}

}  // namespace rimag
