// The bytes as an ECSV file (its YAML header, then its table) through the batch code with
// --on-error=mark, in two pieces cut where the first byte says: it never crashes, and a run
// that could be made wrote one row for every row it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "batch/batch_run.h"
#include "batch/catalogue_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string out;
  std::ostringstream messages;
  rimag::cli::BatchRun run(
      rimag::cli::OnError::kMark,
      [&out](std::string_view bytes) {
        out.append(bytes);
        return true;
      },
      messages);
  rimag::cli::CatalogueInput catalogue(
      run, rimag::cli::InputSettings{.from = rimag::cli::TableFormat::kEcsv, .name = ""});
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  if (catalogue.Feed(input.substr(0, cut))) catalogue.Feed(input.substr(cut));
  catalogue.Finish(true);
  const int status = run.Finish();
  const rimag::cli::BatchCounts& counts = run.counts();
  if (status != rimag::cli::kExitCannotRun && counts.written != counts.read) std::abort();
  return 0;
}
