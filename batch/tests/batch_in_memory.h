// Runs the batch code on a catalogue held in memory, for the tests.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "batch/batch_run.h"

namespace rimag::cli {

struct BatchResult {
  int status;
  std::string out;
  std::string messages;
};

// The batch code in memory over what `feed` gives the run: its bytes, or a table through its
// handlers.
inline BatchResult RunFed(BatchSettings settings, const std::function<void(BatchRun&)>& feed) {
  std::string out;
  std::ostringstream messages;
  BatchRun run(
      std::move(settings),
      [&out](std::string_view bytes) {
        out.append(bytes);
        return true;
      },
      messages);
  feed(run);
  const int status = run.Finish();
  return {status, out, messages.str()};
}

// The batch code in memory, fed in pieces of `chunk` bytes.
inline BatchResult RunInMemory(const std::string& input, BatchSettings settings,
                               std::size_t chunk = 1 << 20) {
  return RunFed(std::move(settings), [&input, chunk](BatchRun& run) {
    for (std::size_t at = 0; at < input.size(); at += chunk) {
      if (!run.Feed(std::string_view(input).substr(at, chunk))) break;
    }
  });
}
inline BatchResult RunInMemory(const std::string& input, OnError on_error,
                               std::size_t chunk = 1 << 20) {
  return RunInMemory(input, BatchSettings{.on_error = on_error}, chunk);
}

// The tests' smallest catalogues hold V columns only, each star's B-V being the initial 0, as
// --empty-as-initial allows.
inline BatchSettings ColourlessAllowed(OnError on_error) {
  return BatchSettings{.on_error = on_error, .empty_as_initial = true};
}

}  // namespace rimag::cli
