/*
 * Writes the bytes as given and flushes, leaving none in stdio's buffer.
 */
#include <cstdio>

#include "app/standard_output.h"

namespace rimag::app {

void WriteStandardOutput(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace rimag::app
