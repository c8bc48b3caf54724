#include "cli/batch/csv_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace rimag::cli {

namespace {

constexpr bool IsSpecial(unsigned char byte) {
  return byte == ',' || byte == '"' || byte == '\r' || byte == '\n';
}

// The four characters that need quotes all lie below '-', which most bytes of a cell (letters,
// digits, full stops, minus signs) are not: eight bytes at a time are tested for one below '-',
// and only a word that has one is looked at byte by byte.
bool NeedsQuotes(std::string_view cell) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const char* p = cell.data();
  std::size_t left = cell.size();
  for (; left >= 8; p += 8, left -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (((word - kOnes * '-') & ~word & kHighBits) == 0) continue;
    for (int k = 0; k < 8; ++k) {
      if (IsSpecial(static_cast<unsigned char>(p[k]))) return true;
    }
  }
  for (; left > 0; ++p, --left) {
    if (IsSpecial(static_cast<unsigned char>(*p))) return true;
  }
  return false;
}

}  // namespace

void CsvBuffer::Grow(std::size_t count) {
  bytes_.resize(std::max({bytes_.size() * 2, size_ + count, std::size_t{4096}}));
}

void CsvBuffer::AppendRaw(std::string_view bytes) {
  if (bytes.empty()) return;
  std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
  size_ += bytes.size();
}

void CsvBuffer::AppendCell(std::string_view cell) {
  if (!NeedsQuotes(cell)) {
    AppendRaw(cell);
    return;
  }
  char* const start = Room(2 * cell.size() + 2);
  char* out = start;
  *out++ = '"';
  for (const char c : cell) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  size_ += static_cast<std::size_t>(out - start);
}

}  // namespace rimag::cli
