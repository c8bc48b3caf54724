#include "cli/batch/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <random>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace rimag::cli {

#ifdef _WIN32

namespace {

std::wstring Wide(const std::string& utf8) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

}  // namespace

int OpenForReading(const std::string& path) {
  return _wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY);
}

int CreateUniqueFile(std::string& pattern, const std::string& /*like*/) {
  std::random_device entropy;
  constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = pattern;
    for (std::size_t k = name.size() - 6; k < name.size(); ++k) name[k] = kLetters[entropy() % 36];
    const int fd = _wopen(Wide(name).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      pattern = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool SyncToDisk(int fd) {
  return _commit(fd) == 0;
}

void HandToDisk(int /*fd*/, long long /*offset*/, long long /*length*/) {}

bool MoveIntoPlace(const std::string& from, const std::string& to) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  errno = EACCES;
  return false;
}

bool RemoveFile(const char* path) {
  return _wunlink(Wide(path).c_str()) == 0;
}

void UseBinaryStandardStreams() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
}

#else

int OpenForReading(const std::string& path) {
  return open(path.c_str(), O_RDONLY);
}

int CreateUniqueFile(std::string& pattern, const std::string& like) {
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return -1;
  // mkstemp makes the file private; the result gets the old file's permissions, or those a new
  // file would get.
  struct stat existing {};
  mode_t mode;
  if (stat(like.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  return fd;
}

bool SyncToDisk(int fd) {
  return fsync(fd) == 0;
}

void HandToDisk([[maybe_unused]] int fd, [[maybe_unused]] long long offset,
                [[maybe_unused]] long long length) {
#ifdef __linux__
  // Only a hint: a failure here leaves the data to SyncToDisk, which reports its own errors.
  sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
  if (offset > 0) {
    sync_file_range(
        fd, 0, offset,
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  }
#endif
}

bool MoveIntoPlace(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const char* path) {
  return unlink(path) == 0;
}

void UseBinaryStandardStreams() {}

#endif

}  // namespace rimag::cli
