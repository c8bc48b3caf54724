// The bytes as a VOTable through the VOTable reader, fed in two pieces cut where the first byte
// says: it never crashes, and what it hands on is at most one header, then rows numbered 1, 2,
// 3 ... of the header's width, then at most one fault, at the row after the last one (a fault
// inside a row) or at 0 (one of the whole document); the same rows as when fed whole, and, when
// both are read without a fault, the same elements kept around the table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/two_pieces.h"
#include "tables/votable_reader.h"

namespace {

struct Seen {
  long headers = 0;
  std::size_t width = 0;
  long rows = 0;
  long faults = 0;
  std::string fault;
  std::vector<std::vector<rimag::cli::TableCell>> first_rows;  // a few, to compare

  rimag::cli::TableHandlers Handlers() {
    return {[this](const std::vector<rimag::cli::TableColumn>& columns) {
              if (headers++ != 0 || faults != 0) std::abort();
              width = columns.size();
            },
            [this](const std::vector<rimag::cli::TableCell>& cells, long position) {
              if (headers != 1 || faults != 0 || cells.size() != width || position != ++rows) {
                std::abort();
              }
              if (first_rows.size() < 8) first_rows.push_back(cells);
            },
            [this](const rimag::cli::TableFault& table_fault) {
              const std::string& message = table_fault.message;
              const long position = table_fault.position;
              if (faults++ != 0 || message.empty() || (position != rows + 1 && position != 0)) {
                std::abort();
              }
              fault = message;
            }};
  }
};

bool SameCells(const std::vector<std::vector<rimag::cli::TableCell>>& a,
               const std::vector<std::vector<rimag::cli::TableCell>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r < a.size(); ++r) {
    if (a[r].size() != b[r].size()) return false;
    for (std::size_t c = 0; c < a[r].size(); ++c) {
      if (a[r][c].text != b[r][c].text || a[r][c].is_null != b[r][c].is_null) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rimag::fuzz::TwoPieces input = rimag::fuzz::CutWhereTheFirstByteSays(data, size);

  Seen pieces;
  rimag::cli::VotableReader reader(pieces.Handlers());
  reader.Feed(input.first);
  reader.Feed(input.second);
  if (reader.Finish() != (pieces.faults == 0)) std::abort();

  Seen whole;
  rimag::cli::VotableReader whole_reader(whole.Handlers());
  whole_reader.Feed(input.whole);
  static_cast<void>(whole_reader.Finish());  // compared by its fault below
  // Expat may name a fault differently when it ends a piece, but finds it in the same place.
  if (pieces.rows != whole.rows || pieces.fault.empty() != whole.fault.empty() ||
      !SameCells(pieces.first_rows, whole.first_rows)) {
    std::abort();
  }
  if (pieces.faults == 0 && whole.faults == 0 && !(reader.document() == whole_reader.document())) {
    std::abort();
  }
  return 0;
}
