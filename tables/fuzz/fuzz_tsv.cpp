// The bytes as tab-separated text through the TSV reader, in two pieces cut where the first
// byte says: it never crashes, the header comes once and first, the lines it names rise, and no
// row is wider than the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/two_pieces.h"
#include "tables/tsv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rimag::fuzz::TwoPieces input = rimag::fuzz::CutWhereTheFirstByteSays(data, size);
  int headers = 0;
  long last = 0;
  bool fault = false;
  rimag::cli::TsvReader reader(rimag::cli::TableHandlers{
      [&](const std::vector<rimag::cli::TableColumn>&) {
        if (headers++ > 0 || last != 0 || fault) std::abort();
      },
      [&](const std::vector<rimag::cli::TableCell>& cells, long line) {
        if (headers != 1 || line <= last || fault || cells.size() > rimag::cli::kMaxTsvCells) {
          std::abort();
        }
        last = line;
      },
      [&](const rimag::cli::TableFault& table_fault) {
        // A fault ends the table: only one.
        if (fault || table_fault.message.empty()) std::abort();
        fault = true;
      }});
  reader.Feed(input.first);
  reader.Feed(input.second);
  reader.Finish();
  if (headers == 0 && !fault) std::abort();  // an empty input is a fault
  return 0;
}
