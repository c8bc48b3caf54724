// rimag-cli batch: the catalogue from a file or standard input to a file or standard output.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "tables/table_format.h"

namespace rimag::cli {

struct BatchOptions {
  std::string input = "-";            // a path, or "-" for standard input
  std::optional<std::string> output;  // a path; standard output when absent
  OnError on_error = OnError::kStop;
  bool quiet = false;
  bool empty_as_initial = false;
  std::vector<ColumnMapping> columns = {};
  std::string results_prefix = {};                 // --results-prefix
  std::optional<TableFormat> from = std::nullopt;  // --from; told from the content when absent
  int hdu = -1;                                    // --hdu
  int table = 0;                                   // --table
  // --to; when absent, the format -o's name ends in (as the input's is told), else CSV
  std::optional<TableFormat> to = std::nullopt;
  std::optional<char> delimiter = std::nullopt;  // --delimiter
  bool decimal_comma = false;                    // --decimal-comma
  bool plain_csv = false;                        // --plain-csv
  int jobs = 0;  // --jobs: the threads of the per-row rules; 0 for the processors available
};

// With an output file the rows go to a temporary file in the same folder, which replaces the
// file only when the run succeeds; a run that stops, fails or is interrupted leaves the file as
// it was. Returns the exit status.
[[nodiscard]] int RunBatchCommand(const BatchOptions& options, std::ostream& messages);

}  // namespace rimag::cli
