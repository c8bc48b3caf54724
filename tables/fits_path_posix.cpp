/*
 * Transfers bytes by absolute position with pread and pwrite, so calls can come in any order and
 * leave the descriptor's own file offset unmoved. FitsCreation has no temporary name here: its
 * native path equals the given one, so its destructor and Finish have no work on disk.
 */
#include "tables/fits_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace rimag::cli {

int OpenFitsInput(const std::string& utf8_path) {
  // O_CLOEXEC keeps the descriptor from leaking into a program started by exec.
  return open(utf8_path.c_str(), O_RDONLY | O_CLOEXEC);
}

long long ReadFitsInputAt(int fd, long long offset, char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    // A short read resumes where it stopped: if 5760 bytes at 2880 yield 2880, the next call asks
    // for 2880 at 5760.
    const ssize_t got = pread(fd, buffer + done, size - done,
                              static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long long>(done);
}

long long FitsInputSize(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return -1;
  return static_cast<long long>(status.st_size);
}

void CloseFitsInput(int fd) {
  close(fd);
}

bool WriteFitsOutputAt(int fd, long long offset, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = pwrite(fd, bytes + done, size - done,
                               static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    // Without this exit a zero count would loop forever; errno is set by hand because pwrite
    // reported no error.
    if (put == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool TruncateFitsOutput(int fd, long long size) {
  // Growing the file fills the added part with zero bytes.
  return ftruncate(fd, static_cast<off_t>(size)) == 0;
}

// The C library takes a path's bytes as they are.
FitsCreation::FitsCreation(std::string utf8_path)
    : utf8_path_(std::move(utf8_path)), native_path_(utf8_path_) {}

FitsCreation::~FitsCreation() = default;

// The file already has its own name.
bool FitsCreation::Finish(std::string&) {
  renamed_ = true;
  return true;
}

}  // namespace rimag::cli
