// The character at the start of a UTF-8 text, for the code that measures, cuts or escapes texts
// in messages and printed tables.
#pragma once

#include <cstddef>
#include <string_view>

namespace rimag {

struct Utf8Character {
  char32_t code;       // the code point, or U+FFFD for a byte that starts no valid sequence
  std::size_t length;  // bytes taken, 1 to 4; 1 for a byte that starts no valid sequence
  bool valid;
};

// Decodes the character at the start of `text`, which is not empty. A sequence that is
// overlong, encodes a surrogate or a code point beyond U+10FFFF, is cut short by the end of the
// text or broken by a byte that does not continue it, is no character: its first byte stands
// alone, invalid, and the next character starts at the byte after it.
Utf8Character DecodeUtf8(std::string_view text);

}  // namespace rimag
