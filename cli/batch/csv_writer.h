// Writes CSV cells: a cell is quoted only where it holds a comma, a quote or a line break, with
// its quotes doubled, so that every other cell goes out exactly as its bytes stand.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace rimag::cli {

// Rows of CSV put together before they are written. The bytes are copied straight into storage
// that grows only when a row needs more room than is left, and is kept across clear().
class CsvBuffer {
 public:
  // The cell, quoted where it needs quotes.
  void AppendCell(std::string_view cell);
  // Bytes as they stand: separators, line ends, names known to need no quotes.
  void AppendRaw(std::string_view bytes);
  void AppendRaw(char byte) {
    *Room(1) = byte;
    ++size_;
  }

  std::string_view view() const { return {bytes_.data(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }

 private:
  // Where the next `count` bytes go, after growing the storage if needed.
  char* Room(std::size_t count) {
    if (bytes_.size() - size_ < count) Grow(count);
    return bytes_.data() + size_;
  }
  void Grow(std::size_t count);

  std::vector<char> bytes_;
  std::size_t size_ = 0;
};

}  // namespace rimag::cli
