/*
 * Decodes the character at the front of each byte string and checks its code point, byte count and
 * valid flag together. The rows go from well-formed characters at the limits of the encoded
 * lengths to malformed input, which must give U+FFFD, length 1 and no validity.
 */
#include "calc/utf8_character.h"

#include <gtest/gtest.h>

namespace rimag {
namespace {

TEST(DecodeUtf8, DecodesEveryValidLengthAndLetsNoMalformedSequenceThrough) {
  const struct {
    // Built from a literal, the view ends at the first NUL, so no row can hold a NUL byte.
    std::string_view text;
    char32_t code;
    // Malformed input counts one byte, however many looked right: after E3 80 and a quote,
    // stepping by 1 still reaches the quote instead of swallowing it.
    std::size_t length;
    const char* what;
  } cases[] = {
      {"A", U'A', 1, "ASCII"},
      {"\x7F", 0x7F, 1, "the last one-byte character"},
      {"\xC2\x80", 0x80, 2, "the first two-byte character"},
      {"\xC3\xA9x", 0xE9, 2, "e acute, the byte after it is not read"},
      {"\xDF\xBF", 0x7FF, 2, "the last two-byte character"},
      {"\xE0\xA0\x80", 0x800, 3, "the first three-byte character"},
      {"\xE5\x90\x88", 0x5408, 3, "a CJK ideograph"},
      {"\xED\x9F\xBF", 0xD7FF, 3, "just below the surrogates"},
      {"\xEE\x80\x80", 0xE000, 3, "just above the surrogates"},
      {"\xEF\xBF\xBF", 0xFFFF, 3, "the last three-byte character"},
      {"\xF0\x90\x80\x80", 0x10000, 4, "the first four-byte character"},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, "an emoji"},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, "the last code point"},
      {"\xC0\x80", 0xFFFD, 1, "overlong NUL"},
      {"\xC1\xBF", 0xFFFD, 1, "overlong two-byte form"},
      {"\xE0\x9F\xBF", 0xFFFD, 1, "overlong three-byte form"},
      {"\xF0\x8F\xBF\xBF", 0xFFFD, 1, "overlong four-byte form"},
      {"\xED\xA0\x80", 0xFFFD, 1, "high surrogate"},
      {"\xED\xBF\xBF", 0xFFFD, 1, "low surrogate"},
      {"\xF4\x90\x80\x80", 0xFFFD, 1, "beyond U+10FFFF"},
      {"\xF5\x80\x80\x80", 0xFFFD, 1, "a lead byte no character has"},
      {"\xFF", 0xFFFD, 1, "0xFF"},
      {"\x80", 0xFFFD, 1, "a stray continuation byte"},
      {"\xBF\xBF", 0xFFFD, 1, "two stray continuation bytes"},
      {"\xC3", 0xFFFD, 1, "two-byte sequence cut by the end"},
      {"\xE3\x80", 0xFFFD, 1, "three-byte sequence cut by the end"},
      {"\xF0\x9F\x98", 0xFFFD, 1, "four-byte sequence cut by the end"},
      {"\xC3"
       "A",
       0xFFFD, 1, "a second byte that does not continue"},
      {"\xE3\x80\"", 0xFFFD, 1, "a quote where the third byte should be"},
      {"\xF0\x9F\x98\n", 0xFFFD, 1, "a line end where the fourth byte should be"},
  };
  for (const auto& c : cases) {
    const Utf8Character character = DecodeUtf8(c.text);
    EXPECT_EQ(character.code, c.code) << c.what;
    EXPECT_EQ(character.length, c.length) << c.what;
    // Validity is derived from the expected code, which holds only while no row encodes U+FFFD
    // itself (EF BF BD).
    EXPECT_EQ(character.valid, c.code != 0xFFFD) << c.what;
  }
}

}  // namespace
}  // namespace rimag
