/*
 * Gives the default marker path and tests, following links and without throwing, for a regular
 * file.
 */
#include <system_error>

#include "ui/marker_file.h"

namespace rimag::ui {

std::filesystem::path DefaultMarkerPath() {
  return std::filesystem::path("/ms_dos.txt");
}

bool MarkerFileCounts(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace rimag::ui
