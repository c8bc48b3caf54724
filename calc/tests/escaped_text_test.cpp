#include "calc/escaped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace rimag {
namespace {

TEST(QuoteText, KeepsTheMessageOnOneLineAndShort) {
  EXPECT_EQ(QuoteText("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(QuoteText("1\n2\r\t\x01"), R"("1\n2\r\t\x01")");
  EXPECT_EQ(QuoteText("１２３４", 2), "\"１２…\"");  // never cuts inside a character
  EXPECT_EQ(QuoteText(std::string(100, 'x')).size(), 60 + 2 + 3);
  EXPECT_EQ(QuoteText(std::string(100, 'x'), kWholeText).size(), 100 + 2);
  EXPECT_EQ(QuoteText("\xFF\xE3\x80"), "\"\xFF\xE3\x80\"");  // broken UTF-8 is kept, not overrun
  // A lead byte whose sequence is broken is one character: the quote and line end after it
  // are escaped like any other.
  EXPECT_EQ(QuoteText("\xE3\"\n"), "\"\xE3\\\"\\n\"");
  EXPECT_EQ(QuoteText("\xF0\x9F\x98\r"), "\"\xF0\x9F\x98\\r\"");
}

// Messages and the fields output escape a text the same way; a message's quotes add only the
// escaped quote.
TEST(EscapedText, MessagesAndFieldsShareOneRule) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"a\nrimag-cli batch: forged", "a\\nrimag-cli batch: forged"},
      {"1\r\t2", "1\\r\\t2"},
      {"\x1B[2J\x7F\x01\x1F", "\\x1b[2J\\x7f\\x01\\x1f"},
      {"\xC2\x9B"
       "2J",
       "\\xc2\\x9b2J"},                              // U+009B, the one-byte CSI of C1
      {"\xC2\x80\xC2\x9F", "\\xc2\\x80\\xc2\\x9f"},  // the ends of C1
      {"a\\nb", "a\\\\nb"},
      {"\xC3\xA9\xC2\xA0\xFF", "\xC3\xA9\xC2\xA0\xFF"},  // é, U+00A0 and a stray byte unchanged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeControlCharacters(c.text), c.shown) << c.text;
    EXPECT_EQ(QuoteText(c.text, kWholeText), "\"" + std::string(c.shown) + "\"") << c.text;
  }
}

}  // namespace
}  // namespace rimag
