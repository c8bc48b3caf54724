/*
 * Thin wrappers over POSIX calls: failures come back as -1 or false with errno set, and
 * interrupted or partial reads and writes are left to the caller to repeat. Both status queries
 * fill the structure through one helper, so a descriptor and a path can be compared by device and
 * inode. Only handing data to the disk early and making a file without a name take several steps.
 */
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "files/file_system.h"

namespace rimag::cli {

int OpenForReading(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

namespace {

void TakeStatus(const struct stat& file_status, DescriptorStatus& status) {
  status.folder = S_ISDIR(file_status.st_mode);
  status.regular_file = S_ISREG(file_status.st_mode);
  status.size = file_status.st_size;
  status.identity_known = true;
  status.device = static_cast<unsigned long long>(file_status.st_dev);
  status.node = static_cast<unsigned long long>(file_status.st_ino);
}

}  // namespace

// On failure `status` stays as the caller had it.
bool QueryDescriptor(int fd, DescriptorStatus& status) {
  struct stat file_status {};
  if (fstat(fd, &file_status) != 0) return false;
  TakeStatus(file_status, status);
  return true;
}

bool QueryPath(const std::string& path, DescriptorStatus& status) {
  struct stat file_status {};
  if (stat(path.c_str(), &file_status) != 0) return false;
  TakeStatus(file_status, status);
  return true;
}

bool IsTerminal(int fd) {
  return isatty(fd) != 0;
}

const char* EndOfInputKeys() {
  return "Ctrl+D at the start of a line";
}

long long ReadSome(int fd, char* buffer, std::size_t size) {
  return read(fd, buffer, size);
}

long long WriteSome(int fd, std::string_view bytes) {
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
  // A length of 0 means up to the end of the file, so at offset 0 this call would also wait for
  // the stretch just started. With offset 8 and length 4, bytes 8 to 11 are started and 0 to 7
  // waited for.
  if (offset > 0) {
    sync_file_range(
        fd, 0, offset,
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  }
#endif
}

// mkstemp writes the name it chose over the X's in the caller's own string.
int CreateUniqueFile(std::string& pattern) {
  return mkstemp(pattern.data());
}

bool CreatePrivateFolder(std::string& pattern) {
  return mkdtemp(pattern.data()) != nullptr;  // mode 0700
}

int CreateNamelessFile(std::string& pattern) {
  // Between mkstemp and unlink the file has a name: a signal that ended the program there would
  // leave it behind. The signals wait until the name is gone, and are then taken as usual.
  sigset_t every_signal;
  sigset_t before;
  sigfillset(&every_signal);
  pthread_sigmask(SIG_BLOCK, &every_signal, &before);
  int fd = mkstemp(pattern.data());
  if (fd >= 0 && unlink(pattern.c_str()) != 0) {
    // close may change errno, and the caller is to learn why unlink failed.
    const int error = errno;
    close(fd);
    errno = error;
    fd = -1;
  }
  // A signal held back is taken as the old mask returns, and its handler may change errno.
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return fd;
}

bool RemoveFile(const char* path) {
  return unlink(path) == 0;
}

bool RemoveFolder(const char* path) {
  return rmdir(path) == 0;
}

bool OpenFilesOutliveTheirName() {
  return true;
}

void UseBinaryStandardStreams() {}

}  // namespace rimag::cli
