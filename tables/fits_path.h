// The FITS files that rimag opens itself, and the path to hand to cfitsio for a file it creates.
//
// A table is read through a descriptor that rimag opened (fits_descriptor_driver.h), so that
// its name means the file it names: cfitsio's own opening reads "~/x" as the home folder,
// drops leading blanks, takes "-" for standard input, "mem://" for memory and brackets for
// its filename syntax.
//
// For a file that cfitsio creates itself: cfitsio opens files with the C library's fopen,
// which on Windows reads a path in the ANSI code page: a path with characters outside it (a
// Japanese folder on a Western system, say) could not be opened. There a new file whose path
// the code page cannot hold is created under an ASCII name in its folder's short form (8.3
// names), then renamed to its own name. Elsewhere paths are unchanged.
#pragma once

#include <cstddef>
#include <string>

namespace rimag::cli {

// A descriptor for reading the file at `utf8_path`, the name taken as it is; -1 with errno set
// when it cannot be opened.
int OpenFitsInput(const std::string& utf8_path);
// Reads up to `size` bytes at `offset` of `fd`, again after an interrupted call: the count read,
// less than `size` only at the end of the file, or -1 with errno set.
long long ReadFitsInputAt(int fd, long long offset, char* buffer, std::size_t size);
// The size in bytes of the file open at `fd`, or -1 with errno set.
long long FitsInputSize(int fd);
void CloseFitsInput(int fd);
// Writes all `size` bytes at `offset` of `fd`, again after an interrupted call; false with errno
// set when the system refuses.
[[nodiscard]] bool WriteFitsOutputAt(int fd, long long offset, const char* bytes, std::size_t size);
// Makes the file open at `fd` `size` bytes long; false with errno set when it cannot.
[[nodiscard]] bool TruncateFitsOutput(int fd, long long size);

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
