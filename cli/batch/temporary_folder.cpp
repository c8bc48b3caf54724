/*
 * Picks the folder for temporary files from TMPDIR, TEMP, then TMP; an empty value counts as
 * unset.
 */
#include <cstdlib>
#include <string>

#include "cli/batch/file_system.h"

namespace rimag::cli {

std::string TemporaryFolder() {
  for (const char* variable : {"TMPDIR", "TEMP", "TMP"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

}  // namespace rimag::cli
