#include <fcntl.h>
#include <io.h>

#include "cli/batch/file_system.h"
#include "cli/batch/windows_text.h"

namespace rimag::cli {

int OpenForReading(const std::string& path) {
  return _wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY);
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

void UseBinaryStandardStreams() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
}

}  // namespace rimag::cli
