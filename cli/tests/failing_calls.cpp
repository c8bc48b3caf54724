// Loaded into rimag-cli with LD_PRELOAD by the tests of its output files, to make one system
// call fail as a disk or file system may make it fail: RIMAG_FAILING_CALL=fchmod fails every
// fchmod with EPERM, RIMAG_FAILING_CALL=fsync-folder every fsync of a folder with EIO.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool Failing(const char* call) {
  const char* failing = std::getenv("RIMAG_FAILING_CALL");
  return failing != nullptr && std::strcmp(failing, call) == 0;
}

}  // namespace

extern "C" int fchmod(int fd, mode_t mode) {
  if (Failing("fchmod")) {
    errno = EPERM;
    return -1;
  }
  using Call = int (*)(int, mode_t);
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, "fchmod"))(fd, mode);
}

extern "C" int fsync(int fd) {
  struct stat status {};
  if (Failing("fsync-folder") && fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    errno = EIO;
    return -1;
  }
  using Call = int (*)(int);
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, "fsync"))(fd);
}
