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
  std::vector<std::vector<std::string>> records;
  rimag::cli::CsvReader reader(
      [&records](const std::vector<std::string>& cells, long) { records.push_back(cells); },
      [](rimag::cli::CsvFault, long, long, std::size_t) { std::abort(); });
  reader.Feed(table);
  long unclosed = 0;
  if (!reader.Finish(unclosed) || records.empty()) std::abort();
  if (records[0].size() != header.columns.size()) std::abort();
  for (std::size_t k = 0; k < header.columns.size(); ++k) {
    if (records[0][k] != header.columns[k].name) std::abort();
  }
  if (static_cast<long>(records.size()) != ecsv.counts.written + 1) std::abort();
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
