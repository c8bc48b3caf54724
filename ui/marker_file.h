// The marker file: when an ordinary file of this name exists at start-up, the program ends
// before its window is shown. Only its presence counts; it is never opened.
#pragma once

#include <filesystem>

namespace rimag::ui {

// "c:\ms_dos.txt" on Windows; on systems without drive letters the root directory stands for
// drive C:, so "/ms_dos.txt". Built in: there is no option or variable for it.
std::filesystem::path DefaultMarkerPath();

// True when `path` names an ordinary file. On Windows: a file that is neither a directory nor
// hidden nor a system file. Elsewhere: a regular file after following symbolic links. A query
// that fails counts as no file.
[[nodiscard]] bool MarkerFileCounts(const std::filesystem::path& path);

}  // namespace rimag::ui
