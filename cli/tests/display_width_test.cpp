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
}

}  // namespace
}  // namespace rimag::cli
