// A line on standard output from the window's program, which on Windows is a GUI program with
// no console of its own.
#pragma once

#include <string_view>

namespace rimag::app {

// Writes `line` to standard output. On Windows a GUI program started from a console is given
// no standard output unless it was redirected: it writes to the console it was started from.
void WriteStandardOutput(std::string_view line);

}  // namespace rimag::app
