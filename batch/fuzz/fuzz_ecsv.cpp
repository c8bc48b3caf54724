// The bytes as an ECSV file (its YAML header, then its table) through the batch code with
// --on-error=mark, in two pieces cut where the first byte says: it never crashes, and a run
// that could be made wrote one row for every row it read. Written as ECSV again, the output
// reads back through rimag's own header reader: the same names, and one row for each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch_run.h"
#include "batch/catalogue_input.h"
#include "fuzz/two_pieces.h"
#include "tables/csv_reader.h"
#include "tables/ecsv_header.h"

namespace {

struct Run {
  std::string out;
  int status;
  rimag::cli::BatchCounts counts;
};

Run RunAs(const rimag::fuzz::TwoPieces& input, rimag::cli::TableFormat to) {
  Run result;
  std::ostringstream messages;
  rimag::cli::BatchRun run(
      rimag::cli::BatchSettings{.on_error = rimag::cli::OnError::kMark, .to = to},
      [&result](std::string_view bytes) {
        result.out.append(bytes);
        return true;
      },
      messages);
  rimag::cli::CatalogueInput catalogue(
      run, rimag::cli::InputSettings{.from = rimag::cli::TableFormat::kEcsv, .name = ""});
  // The run tells what the second piece did.
  if (catalogue.Feed(input.first)) static_cast<void>(catalogue.Feed(input.second));
  catalogue.Finish(true);
  result.status = run.Finish();
  result.counts = run.counts();
  return result;
}

// An ECSV output: its header reads, and the table after it is the line of those names and
// one row for every row written.
void CheckReadsBack(const Run& ecsv) {
  if (ecsv.status == rimag::cli::kExitCannotRun || ecsv.out.empty()) return;
  rimag::cli::EcsvPreamble preamble;
  const std::string_view text = ecsv.out;
  const std::string_view table = text.substr(preamble.Take(text));
  rimag::cli::EcsvHeader header;
  std::string error;
  if (!preamble.Parse(header, error)) std::abort();
  // The reader checks that the line of names names the header's columns: a mismatch is a fault.
  bool header_read = false;
  long rows = 0;
  rimag::cli::TableHandlers handlers;
  handlers.on_header = [&header_read](const std::vector<rimag::cli::TableColumn>&) {
    header_read = true;
  };
  handlers.on_row = [&rows](const std::vector<rimag::cli::TableCell>&, long) { ++rows; };
  handlers.on_bad_row = [](const rimag::cli::TableFault&) { std::abort(); };
  handlers.on_fault = [](const rimag::cli::TableFault&) { std::abort(); };
  rimag::cli::CsvReader reader(std::move(handlers));
  reader.ExpectColumns(header.columns);
  reader.Feed(table);
  long unclosed = 0;
  if (!reader.Finish(unclosed) || !header_read) std::abort();
  if (rows != ecsv.counts.written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rimag::fuzz::TwoPieces input = rimag::fuzz::CutWhereTheFirstByteSays(data, size);
  const Run csv = RunAs(input, rimag::cli::TableFormat::kCsv);
  if (csv.status != rimag::cli::kExitCannotRun && csv.counts.written != csv.counts.read) {
    std::abort();
  }
  CheckReadsBack(RunAs(input, rimag::cli::TableFormat::kEcsv));
  return 0;
}
