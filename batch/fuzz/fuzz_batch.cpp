// The bytes as a CSV catalogue through the batch code with --on-error=mark: it never crashes,
// every data row read comes out as one row, and the output, read in the dialect told from its
// own header line, is in the input's dialect (separator, byte-order mark, line end) with the
// input's header cells first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch_run.h"
#include "fuzz/two_pieces.h"
#include "tables/csv_dialect.h"
#include "tables/csv_reader.h"

namespace {

// The first record of `text`, read in `dialect`.
std::vector<std::string> HeaderCells(std::string_view text, const rimag::cli::CsvDialect& dialect) {
  std::vector<std::string> header;
  rimag::cli::TableHandlers handlers;
  handlers.on_header = [&header](const std::vector<rimag::cli::TableColumn>& columns) {
    for (const rimag::cli::TableColumn& column : columns) header.push_back(column.name);
  };
  handlers.on_row = [](const std::vector<rimag::cli::TableCell>&, long) {};
  handlers.on_bad_row = [](const rimag::cli::TableFault&) {};
  handlers.on_fault = [](const rimag::cli::TableFault&) {};
  rimag::cli::CsvReader reader(std::move(handlers));
  reader.SetDelimiter(dialect.delimiter);
  reader.Feed(text);
  long unclosed = 0;
  static_cast<void>(reader.Finish(unclosed));
  return header;
}

bool SameDialect(const rimag::cli::CsvDialect& a, const rimag::cli::CsvDialect& b) {
  return a.delimiter == b.delimiter && a.byte_order_mark == b.byte_order_mark &&
         a.line_end == b.line_end;
}

}  // namespace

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

  // The output's dialect, as a run reading it would tell it.
  const rimag::cli::CsvDialect written = *rimag::cli::DetectCsvDialect(out, true);
  long output_records = 0;
  rimag::cli::TableHandlers handlers;
  handlers.on_row = [&output_records](const std::vector<rimag::cli::TableCell>&, long) {
    ++output_records;
  };
  handlers.on_bad_row = [](const rimag::cli::TableFault&) { std::abort(); };
  rimag::cli::CsvReader reader(std::move(handlers));
  reader.TakeNoHeader();  // the header's record counted with the rows
  reader.SetDelimiter(written.delimiter);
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
  if (header_written) {
    // The output opens back as its input did: in its dialect, the input's header cells first.
    const rimag::cli::CsvDialect read = *rimag::cli::DetectCsvDialect(input.whole, true);
    if (!SameDialect(written, read)) std::abort();
    const std::vector<std::string> input_header = HeaderCells(input.whole, read);
    const std::vector<std::string> output_header = HeaderCells(out, written);
    if (output_header.size() < input_header.size() ||
        !std::equal(input_header.begin(), input_header.end(), output_header.begin())) {
      std::abort();
    }
  }
  return 0;
}
