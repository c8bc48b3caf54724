#include "calc/small_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace rimag {
namespace {

// Every size that takes a different road (0 to 40 bytes), moved to places before, on and after
// its own start within one buffer, against memmove: the ends must meet in the middle, and
// bytes loaded must not have been overwritten by the time they are stored.
TEST(MoveBytes, MovesLikeMemmoveAtEverySizeAndOverlap) {
  constexpr std::size_t kBuffer = 128;
  constexpr std::size_t kFrom = 44;
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t to = kFrom - 41; to <= kFrom + 41; ++to) {
      char expected[kBuffer];
      char moved[kBuffer];
      for (std::size_t k = 0; k < kBuffer; ++k) {
        expected[k] = moved[k] = static_cast<char>('!' + k % 90);
      }
      std::memmove(expected + to, expected + kFrom, size);
      MoveBytes(moved + to, moved + kFrom, size);
      ASSERT_EQ(std::string(moved, kBuffer), std::string(expected, kBuffer))
          << "size " << size << ", to " << to;
    }
  }
}

}  // namespace
}  // namespace rimag
