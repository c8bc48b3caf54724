#include "calc/run_time_failure.h"

#include <gtest/gtest.h>

#include <string>

namespace rimag {
namespace {

TEST(RunTimeFailure, DescribesKindFieldAndText) {
  EXPECT_EQ(DescribeFailure(RunTimeFailure(FailureKind::kNotANumber, "abc", 2)),
            "not a number in Text2 (Star 1, B): \"abc\"");
  EXPECT_EQ(DescribeFailure(RunTimeFailure(FailureKind::kOverflow, "", 17)),
            "overflow in Text17 (Star 1, Ic B-V=V-Ic)");
  EXPECT_EQ(DescribeFailure(RunTimeFailure(FailureKind::kNoLogarithm, "", 11)),
            "no logarithm in Text11 (合成等級, V)");
  EXPECT_EQ(DescribeFailure(RunTimeFailure(FailureKind::kNotANumber, "")), "not a number: \"\"");
  EXPECT_STREQ(RunTimeFailure(FailureKind::kNotANumber, "12,3").what(), "not a number: \"12,3\"");
}

TEST(QuoteText, KeepsTheMessageOnOneLineAndShort) {
  EXPECT_EQ(QuoteText("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(QuoteText("1\n2\r\t\x01"), R"("1\n2\r\t\x01")");
  EXPECT_EQ(QuoteText("１２３４", 2), "\"１２…\"");  // never cuts inside a character
  EXPECT_EQ(QuoteText(std::string(100, 'x')).size(), 60 + 2 + 3);
  EXPECT_EQ(QuoteText("\xFF\xE3\x80"), "\"\xFF\xE3\x80\"");  // broken UTF-8 is kept, not overrun
  // A lead byte whose sequence is broken is one character: the quote and line end after it
  // are escaped like any other.
  EXPECT_EQ(QuoteText("\xE3\"\n"), "\"\xE3\\\"\\n\"");
  EXPECT_EQ(QuoteText("\xF0\x9F\x98\r"), "\"\xF0\x9F\x98\\r\"");
}

}  // namespace
}  // namespace rimag
