/*
 * Passes descriptor operations straight to POSIX calls, whose errno is left for the caller to
 * read.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "cli/batch/file_system.h"

namespace rimag::cli {

int OpenForReading(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

long long WriteSome(int fd, std::string_view bytes) {
  // May take fewer bytes than given, so the count matters.
  return write(fd, bytes.data(), bytes.size());
}

bool CloseDescriptor(int fd) {
  return close(fd) == 0;
}

bool SyncToDisk(int fd) {
  return fsync(fd) == 0;
}

void HandToDisk([[maybe_unused]] int fd, [[maybe_unused]] long long offset,
                [[maybe_unused]] long long length) {
#ifdef __linux__
  // Only a hint: a failure here leaves the data to SyncToDisk, which reports its own errors.
  sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
  // A length of 0 would mean "to the end of the file", so at offset 0 this wait is skipped.
  if (offset > 0) {
    sync_file_range(
        fd, 0, offset,
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  }
#endif
}

int CreateUniqueFile(std::string& pattern) {
  // Overwrites the six X's in the caller's own string, which then holds the name.
  return mkstemp(pattern.data());
}

bool RemoveFile(const char* path) {
  return unlink(path) == 0;
}

// POSIX has no text mode to switch off.
void UseBinaryStandardStreams() {}

}  // namespace rimag::cli
