// Loaded into rimag-cli with LD_PRELOAD by the tests of its output files, to make one system
// call fail as a disk or file system may make it fail, or to stand in for another program at the
// moment the temporary file has just been made. RIMAG_FAILING_CALL says which:
//   fchmod        every fchmod fails with EPERM;
//   fsync-folder  every fsync of a folder fails with EIO;
//   acl_set_fd    every acl_set_fd fails with ENOTSUP, as on a file system without ACLs;
//   write-nothing every write of some bytes to a regular file other than the three standard
//                 streams takes none of them and returns 0, as no disk should but a device may;
//   signal-after-create  SIGTERM arrives as the call that makes the temporary file returns;
//   other-creates / other-replaces  right after the temporary file is made, another user's
//     file (uid RIMAG_RACE_UID, mode 0666, "theirs\n") is made at RIMAG_RACE_FILE, where nothing
//     was, or takes the place of the file there;
//   link-at-freed-name  whenever a name directly in the folder RIMAG_RACE_FOLDER (a shared
//     temporary folder) is freed, by unlink or rmdir, another user's symbolic link to
//     RIMAG_RACE_FILE takes it at once, as a watcher of that folder would plant it.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Failing(const char* call) {
  const char* failing = std::getenv("RIMAG_FAILING_CALL");
  return failing != nullptr && std::strcmp(failing, call) == 0;
}

template <typename Call>
Call Next(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

// The file the other user makes, at `path`.
void MakeOthersFile(const std::string& path) {
  const char* uid = std::getenv("RIMAG_RACE_UID");
  using Open = int (*)(const char*, int, ...);
  const int fd = Next<Open>("open")(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t written = write(fd, "theirs\n", 7);
  if (uid != nullptr) {
    [[maybe_unused]] const int ignored =
        fchown(fd, static_cast<uid_t>(std::atoi(uid)), static_cast<gid_t>(-1));
  }
  fchmod(fd, 0666);
  close(fd);
}

// What happens once the temporary file is there, the first time only.
void AfterTemporaryFileMade() {
  static bool done = false;
  if (done) return;
  done = true;
  const int saved = errno;
  const char* race_file = std::getenv("RIMAG_RACE_FILE");
  if (Failing("signal-after-create")) {
    raise(SIGTERM);
  } else if (race_file != nullptr && Failing("other-creates")) {
    MakeOthersFile(race_file);
  } else if (race_file != nullptr && Failing("other-replaces")) {
    const std::string beside = std::string(race_file) + ".others";
    MakeOthersFile(beside);
    rename(beside.c_str(), race_file);
  }
  errno = saved;
}

// After `path` was freed: the other user's link at it, when it stands in the watched folder.
void AfterNameFreed(const char* path) {
  const char* folder = std::getenv("RIMAG_RACE_FOLDER");
  const char* target = std::getenv("RIMAG_RACE_FILE");
  if (!Failing("link-at-freed-name") || folder == nullptr || target == nullptr) return;
  const std::string freed = path;
  const auto slash = freed.find_last_of('/');
  if (slash == std::string::npos || freed.substr(0, slash) != folder) return;
  const int saved = errno;
  symlink(target, path);
  errno = saved;
}

bool MakesAFile(int flags) {
  return (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0;
}

}  // namespace

extern "C" int fchmod(int fd, mode_t mode) {
  if (Failing("fchmod")) {
    errno = EPERM;
    return -1;
  }
  return Next<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

extern "C" int fsync(int fd) {
  struct stat status {};
  if (Failing("fsync-folder") && fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    errno = EIO;
    return -1;
  }
  return Next<int (*)(int)>("fsync")(fd);
}

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  struct stat status {};
  if (Failing("write-nothing") && fd > 2 && count > 0 && fstat(fd, &status) == 0 &&
      S_ISREG(status.st_mode)) {
    return 0;
  }
  return Next<ssize_t (*)(int, const void*, size_t)>("write")(fd, bytes, count);
}

extern "C" int acl_set_fd(int fd, void* acl) {
  if (Failing("acl_set_fd")) {
    errno = ENOTSUP;
    return -1;
  }
  return Next<int (*)(int, void*)>("acl_set_fd")(fd, acl);
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  const int fd = Next<int (*)(int, const char*, int, ...)>("openat")(folder, path, flags, mode);
  if (fd >= 0 && MakesAFile(flags)) AfterTemporaryFileMade();
  return fd;
}

extern "C" int mkstemp(char* pattern) {
  const int fd = Next<int (*)(char*)>("mkstemp")(pattern);
  if (fd >= 0) AfterTemporaryFileMade();
  return fd;
}

extern "C" int unlink(const char* path) {
  const int result = Next<int (*)(const char*)>("unlink")(path);
  if (result == 0) AfterNameFreed(path);
  return result;
}

extern "C" int rmdir(const char* path) {
  const int result = Next<int (*)(const char*)>("rmdir")(path);
  if (result == 0) AfterNameFreed(path);
  return result;
}
