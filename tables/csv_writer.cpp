/*
 * The out-of-line parts of CsvBuffer: growing its storage, and writing a cell between quotes with
 * each quote in it doubled.
 */
#include "tables/csv_writer.h"

#include <algorithm>

namespace rimag::cli {

void CsvBuffer::Grow(std::size_t count) {
  bytes_.resize(std::max({bytes_.size() * 2, size_ + count, std::size_t{4096}}));
}

char* CsvBuffer::PutQuotedCell(char* out, std::string_view cell) {
  *out++ = '"';
  for (const char c : cell) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

}  // namespace rimag::cli
