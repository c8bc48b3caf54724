// The bytes as a CSV catalogue through the batch code with --on-error=mark: it never crashes,
// and every data row read comes out as one row.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_run.h"
#include "fuzz/two_pieces.h"
#include "tables/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rimag::fuzz::TwoPieces input = rimag::fuzz::CutWhereTheFirstByteSays(data, size);
  std::string out;
  std::ostringstream messages;
  rimag::cli::BatchRun run(
      rimag::cli::OnError::kMark,
      [&out](std::string_view bytes) {
        out.append(bytes);
        return true;
      },
      messages);
  // Both pieces even when the first ended the run: a run that has ended takes no more.
  static_cast<void>(run.Feed(input.first));
  static_cast<void>(run.Feed(input.second));
  const int status = run.Finish();

  long output_records = 0;
  rimag::cli::CsvReader reader(
      [&output_records](const std::vector<std::string>&, long) { ++output_records; },
      [](rimag::cli::CsvFault, long, long, std::size_t) { std::abort(); });
  reader.Feed(out);
  long unclosed = 0;
  if (!reader.Finish(unclosed)) std::abort();  // the output is always well-formed CSV

  const rimag::cli::BatchCounts& counts = run.counts();
  if (status == rimag::cli::kExitCannotRun) {
    if (!out.empty() || counts.read != 0) std::abort();  // header problems: no output at all
    return 0;
  }
  if (counts.written != counts.read || counts.skipped != 0) std::abort();
  // A header left open by a quote that never closes writes nothing; otherwise the header row
  // and one row for every data row read.
  const bool header_written = !out.empty();
  if (!header_written && (counts.read != 0 || status != rimag::cli::kBatchExitStopped)) {
    std::abort();
  }
  if (header_written && output_records != counts.read + 1) std::abort();
  return 0;
}
