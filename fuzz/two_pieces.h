// What the fuzz targets of the streaming readers share: the fuzzer's bytes as text, and that
// text cut in two pieces where its first byte says, so that every target feeds a reader in
// chunks that break anywhere (inside a cell, a quote, a line ending or a header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rimag::fuzz {

struct TwoPieces {
  std::string_view whole;
  std::string_view first;
  std::string_view second;
};

inline TwoPieces CutWhereTheFirstByteSays(const std::uint8_t* data, std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  return TwoPieces{whole, whole.substr(0, cut), whole.substr(cut)};
}

}  // namespace rimag::fuzz
