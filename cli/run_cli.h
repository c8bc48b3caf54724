// rimag-cli: one Calculate over the 25 fields in memory, printed as a grid, fields or JSON.
#pragma once

#include <ostream>

namespace rimag::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunTimeFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitOutputFailed = 2;  // the results could not be written

// Parses the command line, runs the calculation and prints to `out`; messages go to `err`.
// Returns the program's exit status.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace rimag::cli
