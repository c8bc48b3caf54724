// The paths to hand to cfitsio for UTF-8 paths. cfitsio opens files with the C library's
// fopen, which on Windows reads a path in the ANSI code page: a path with characters outside
// it (a Japanese folder on a Western system, say) could not be opened. There an existing file
// is given in its short form (8.3 names, ASCII), and a new one is created under an ASCII name
// in its folder's short form, then renamed to its own name. Elsewhere paths are unchanged.
#pragma once

#include <string>

namespace rimag::cli {

// For an existing file.
std::string FitsNativePath(const std::string& utf8_path);

// A file that cfitsio is to create at `utf8_path`, in an existing folder.
class FitsCreation {
 public:
  explicit FitsCreation(std::string utf8_path);
  // Removes the file created under another name if it was never renamed.
  ~FitsCreation();
  FitsCreation(const FitsCreation&) = delete;
  FitsCreation& operator=(const FitsCreation&) = delete;

  // The path to create the file at.
  const std::string& native_path() const { return native_path_; }
  // Once cfitsio has closed the file: gives it its own name. False, with `error`, when that
  // fails.
  [[nodiscard]] bool Finish(std::string& error);

 private:
  std::string utf8_path_;
  std::string native_path_;
  bool renamed_ = true;  // nothing left to rename
};

}  // namespace rimag::cli
