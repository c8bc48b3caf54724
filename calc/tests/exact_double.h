// Bit-for-bit comparison of doubles for the tests: 0.3 and 0.30000000000000004 differ, and so
// do 0 and -0.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace rimag::test_support {

inline std::string Digits(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

inline ::testing::AssertionResult SameDouble(double actual, double expected) {
  if (std::bit_cast<std::uint64_t>(actual) == std::bit_cast<std::uint64_t>(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "got " << Digits(actual) << ", expected " << Digits(expected);
}

}  // namespace rimag::test_support
