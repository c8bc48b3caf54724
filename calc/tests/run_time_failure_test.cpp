/*
 * Checks the message made from a failure: the kind, then the field's label if a field number was
 * given, then, for kNotANumber, the quoted text.
 */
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
  // Without a field number the "in Text..." part drops out, but an empty text still shows as a
  // pair of quotes.
  EXPECT_EQ(DescribeFailure(RunTimeFailure(FailureKind::kNotANumber, "")), "not a number: \"\"");
  EXPECT_STREQ(RunTimeFailure(FailureKind::kNotANumber, "12,3").what(), "not a number: \"12,3\"");
}

}  // namespace
}  // namespace rimag
