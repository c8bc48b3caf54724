// Writes CSV cells: a cell is quoted only where it holds a comma, a quote or a line break, with
// its quotes doubled, so that every other cell goes out exactly as its bytes stand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "calc/small_copy.h"

namespace rimag::cli {

namespace csv_detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// True when one of the eight bytes of `word` is `byte`: a zero byte of word ^ byte, found
// without a false alarm by the borrow it leaves.
constexpr bool HasByte(std::uint64_t word, unsigned char byte) {
  const std::uint64_t x = word ^ (kOnes * byte);
  return ((x - kOnes) & ~x & kHighBits) != 0;
}

// The four characters that need quotes all lie below '-', which most bytes of a cell (letters,
// digits, full stops, minus signs) are not: a word is first tested for any byte below '-', and
// only one that has such a byte is tested for the four.
constexpr bool WordNeedsQuotes(std::uint64_t word) {
  if (((word - kOnes * '-') & ~word & kHighBits) == 0) return false;
  return HasByte(word, ',') || HasByte(word, '"') || HasByte(word, '\r') || HasByte(word, '\n');
}

inline std::uint64_t LoadWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// A cell of fewer than eight bytes, read without going past its end as a word of two
// overlapping halves (four bytes or fewer each), the bytes outside it set to 'A'.
inline std::uint64_t LoadShortCell(const char* p, std::size_t size) {
  if (size >= 4) {
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + size - 4, 4);
    return first | (static_cast<std::uint64_t>(last) << 32);
  }
  std::uint64_t word = kOnes * 'A';
  for (std::size_t k = 0; k < size; ++k) {
    word = (word << 8) | static_cast<unsigned char>(p[k]);
  }
  return word;
}

[[gnu::always_inline]] inline bool NeedsQuotes(std::string_view cell) {
  const char* p = cell.data();
  const std::size_t size = cell.size();
  if (size < 8) return WordNeedsQuotes(LoadShortCell(p, size));
  for (std::size_t at = 0; at + 8 < size; at += 8) {
    if (WordNeedsQuotes(LoadWord(p + at))) return true;
  }
  return WordNeedsQuotes(LoadWord(p + size - 8));  // the last eight, overlapping the others
}

inline char* CopyBytes(char* to, const char* from, std::size_t size) {
  MoveBytes(to, from, size);
  return to + size;
}

}  // namespace csv_detail

// Rows of CSV put together before they are written. The bytes are copied straight into storage
// that grows only when a row needs more room than is left, and is kept across clear().
class CsvBuffer {
 public:
  // The most bytes PutCell writes for a cell of `size` bytes: every byte a doubled quote, and
  // the quotes around.
  static constexpr std::size_t CellRoom(std::size_t size) { return 2 * size + 2; }

  // Writes the cell at `out`, quoted where it needs quotes, and gives the end.
  [[gnu::always_inline]] static char* PutCell(char* out, std::string_view cell) {
    if (!csv_detail::NeedsQuotes(cell)) return csv_detail::CopyBytes(out, cell.data(), cell.size());
    return PutQuotedCell(out, cell);
  }

  // A tab-separated cell: quoted as in CSV where it holds a tab or a line end, or starts with a
  // quote or '#' (which a reader would take for a quoted cell or a comment line).
  static char* PutTsvCell(char* out, std::string_view cell) {
    const bool quoted = cell.find_first_of("\t\r\n") != std::string_view::npos ||
                        (!cell.empty() && (cell.front() == '"' || cell.front() == '#'));
    if (!quoted) return csv_detail::CopyBytes(out, cell.data(), cell.size());
    return PutQuotedCell(out, cell);
  }

  // The first cell of a line of ECSV's table: quoted as in CSV, and also where it starts with
  // '#' after any blanks, which astropy (and a header that is still being read) would take for
  // a comment line.
  static char* PutLineStartCell(char* out, std::string_view cell) {
    const std::size_t first = cell.find_first_not_of(" \t");
    if (first == std::string_view::npos || cell[first] != '#') return PutCell(out, cell);
    return PutQuotedCell(out, cell);
  }

  // The cell, quoted where it needs quotes.
  void AppendCell(std::string_view cell) { Commit(PutCell(Reserve(CellRoom(cell.size())), cell)); }
  // Bytes as they stand: separators, line ends, names known to need no quotes.
  void AppendRaw(std::string_view bytes) {
    Commit(csv_detail::CopyBytes(Reserve(bytes.size()), bytes.data(), bytes.size()));
  }
  void AppendRaw(char byte) {
    *Reserve(1) = byte;
    ++size_;
  }

  // Room for `count` more bytes at the end, for a writer that fills some of it through the
  // pointer and then hands the end of what it wrote to Commit. Valid until the next Reserve.
  char* Reserve(std::size_t count) {
    if (bytes_.size() - size_ < count) Grow(count);
    return bytes_.data() + size_;
  }
  void Commit(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.data()); }

  std::string_view view() const { return {bytes_.data(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }

 private:
  static char* PutQuotedCell(char* out, std::string_view cell);
  void Grow(std::size_t count);

  std::vector<char> bytes_;
  std::size_t size_ = 0;
};

}  // namespace rimag::cli
