#include "cli/display_width.h"

#include <gtest/gtest.h>

namespace rimag::cli {
namespace {

TEST(DisplayWidth, CountsWideCharactersTwice) {
  EXPECT_EQ(DisplayWidth(""), 0u);
  EXPECT_EQ(DisplayWidth("Star 1"), 6u);
  EXPECT_EQ(DisplayWidth("合成等級"), 8u);
  EXPECT_EQ(DisplayWidth("１２．５"), 8u);  // fullwidth digits and full stop
  EXPECT_EQ(DisplayWidth("\xE2\x88\x92"
                         "1"),
            2u);  // the minus sign is narrow
  EXPECT_EQ(DisplayWidth("\xFF"
                         "a\xE3\x80"),
            4u);  // broken UTF-8 byte by byte, never overrun
  EXPECT_EQ(DisplayWidth("\xE3"
                         "ab"),
            3u);  // a broken sequence is one replacement, the letters after it are shown
  EXPECT_EQ(DisplayWidth("\xED\xA0\x80"), 3u);  // an encoded surrogate, three stray bytes
}

TEST(DisplayWidth, EmojiAreWideAndCombiningOrZeroWidthCharactersTakeNoColumn) {
  const struct {
    const char* text;
    std::size_t width;
    const char* what;
  } cases[] = {
      {"\xF0\x9F\x98\x80", 2, "U+1F600 grinning face"},
      {"\xF0\x9F\x8C\x9F"
       "9",
       3, "U+1F31F glowing star, then a digit"},
      {"\xE2\x8C\x9A", 2, "U+231A watch, wide in the BMP"},
      {"\xF0\xA0\x80\x80", 2, "U+20000, a CJK ideograph beyond the BMP"},
      {"e\xCC\x81", 1, "e and U+0301 combining acute"},
      {"\xE3\x81\x8B\xE3\x82\x99", 2, "ka and U+3099 combining voiced mark"},
      {"1\xE2\x80\x8B"
       "2",
       2, "U+200B zero width space between digits"},
      {"\xE2\x80\x8D\xEF\xBB\xBF", 0, "U+200D joiner and U+FEFF"},
      {"\xE2\x9D\xA4\xEF\xB8\x8F", 1, "U+2764 heart and U+FE0F variation selector"},
      {"\xE1\x84\x80\xE1\x85\xA1", 2, "Hangul initial and medial jamo"},
      {"\xF3\xA0\x80\x81", 0, "U+E0001 language tag"},
      {"\xC2\xAD", 1, "the soft hyphen is shown"},
      {"\xC3\xA9", 1, "precomposed e acute"},
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.what;
}

}  // namespace
}  // namespace rimag::cli
