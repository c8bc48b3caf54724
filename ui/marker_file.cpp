/*
 * Names the marker's fixed place and tests for it by file attributes or type alone.
 */
#include "ui/marker_file.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace rimag::ui {

std::filesystem::path DefaultMarkerPath() {
#ifdef _WIN32
  return std::filesystem::path(L"c:\\ms_dos.txt");
#else
  return std::filesystem::path("/ms_dos.txt");
#endif
}

bool MarkerFileCounts(const std::filesystem::path& path) {
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // One of these bits is enough to reject the file; others, such as read-only, do not matter.
  constexpr DWORD kNotOrdinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
  return (attributes & kNotOrdinary) == 0;
#else
  // Passing an error code makes a failed query return false instead of throwing.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
#endif
}

}  // namespace rimag::ui
