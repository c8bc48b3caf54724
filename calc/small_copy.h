// Copying a few bytes without a library call, for the short texts that fields and catalogue
// cells mostly are.
#pragma once

#include <cstddef>
#include <cstring>

namespace rimag {

// The first and the last `kWidth` bytes of `size` (kWidth <= size <= 2 kWidth), all loaded
// before any is stored.
template <std::size_t kWidth>
[[gnu::always_inline]] inline void MoveEnds(char* to, const char* from, std::size_t size) {
  char first[kWidth];
  char last[kWidth];
  std::memcpy(first, from, kWidth);
  std::memcpy(last, from + size - kWidth, kWidth);
  std::memcpy(to, first, kWidth);
  std::memcpy(to + size - kWidth, last, kWidth);
}

// Copies `size` bytes from `from` to `to` with fixed-size moves of both ends, overlapping in
// the middle when the size is not a power of two. Every byte is loaded before any is stored, so
// the two ranges may overlap, as with memmove. Longer copies go to memmove.
[[gnu::always_inline]] inline void MoveBytes(char* to, const char* from, std::size_t size) {
  if (size > 32) {
    std::memmove(to, from, size);
  } else if (size > 16) {
    MoveEnds<16>(to, from, size);
  } else if (size >= 8) {
    MoveEnds<8>(to, from, size);
  } else if (size >= 4) {
    MoveEnds<4>(to, from, size);
  } else if (size > 0) {
    const char first = from[0];
    const char middle = from[size / 2];
    const char last = from[size - 1];
    to[0] = first;
    to[size / 2] = middle;
    to[size - 1] = last;
  }
}

}  // namespace rimag
