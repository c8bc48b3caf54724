#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "cli/batch/file_system.h"
#include "cli/batch/temporary_name.h"
#include "cli/batch/windows_text.h"

namespace rimag::cli {

int OpenForReading(const std::string& path) {
  return _wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY);
}

bool QueryDescriptor(int fd, DescriptorStatus& status) {
  struct _stat64 file_status {};
  if (_fstat64(fd, &file_status) != 0) return false;
  status.folder = (file_status.st_mode & _S_IFMT) == _S_IFDIR;
  status.regular_file = (file_status.st_mode & _S_IFMT) == _S_IFREG;
  status.size = file_status.st_size;
  return true;
}

bool IsTerminal(int fd) {
  return _isatty(fd) != 0;
}

long long ReadSome(int fd, char* buffer, std::size_t size) {
  return _read(fd, buffer, static_cast<unsigned>(size));
}

long long WriteSome(int fd, std::string_view bytes) {
  return _write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
}

bool CloseDescriptor(int fd) {
  return _close(fd) == 0;
}

bool SyncToDisk(int fd) {
  return _commit(fd) == 0;
}

void HandToDisk(int /*fd*/, long long /*offset*/, long long /*length*/) {}

namespace {

// A new file of a unique name from `pattern`, opened with `flags` besides creation.
int CreateUniqueFileWith(std::string& pattern, int flags) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = UniqueName(pattern);
    const int fd = _wopen(Wide(name).c_str(), _O_CREAT | _O_EXCL | _O_BINARY | flags,
                          _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      pattern = name;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

int CreateUniqueFile(std::string& pattern) {
  return CreateUniqueFileWith(pattern, _O_WRONLY);
}

// Windows deletes a file opened with _O_TEMPORARY when its last handle closes, which the system
// does for a program however it ends.
int CreateNamelessFile(std::string& pattern) {
  return CreateUniqueFileWith(pattern, _O_RDWR | _O_TEMPORARY);
}

bool RemoveFile(const char* path) {
  return _wunlink(Wide(path).c_str()) == 0;
}

bool OpenFilesOutliveTheirName() {
  return false;
}

void UseBinaryStandardStreams() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
}

}  // namespace rimag::cli
