/*
 * Gives the default marker path and judges a path by its attributes alone.
 */
#include <windows.h>

#include "ui/marker_file.h"

namespace rimag::ui {

std::filesystem::path DefaultMarkerPath() {
  return std::filesystem::path(L"c:\\ms_dos.txt");
}

bool MarkerFileCounts(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // A failed query, such as one for an absent file, does not count.
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  constexpr DWORD kNotOrdinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
  return (attributes & kNotOrdinary) == 0;
}

}  // namespace rimag::ui
