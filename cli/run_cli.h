// rimag-cli: one Calculate over the 25 fields in memory, printed as a grid, fields or JSON.
#pragma once

#include <ostream>

#include "batch/exit_status.h"

namespace rimag::cli {

// Parses the command line, runs the calculation and prints to `out`; messages go to `err`.
// Returns the program's exit status.
[[nodiscard]] int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace rimag::cli
