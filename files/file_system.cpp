// The file operations that are the same on every platform, over the platform's own ones.
#include <cerrno>
#include <cstdlib>
#include <string>

#include "files/file_system.h"

namespace rimag::cli {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const long long written = WriteSome(fd, bytes);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {  // a device that takes nothing would be asked for ever
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string TemporaryFolder() {
  for (const char* variable : {"TMPDIR", "TEMP", "TMP"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

}  // namespace rimag::cli
