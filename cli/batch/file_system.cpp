#include "cli/batch/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <climits>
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

std::string Utf8(const wchar_t* wide, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// The system's own text for the error `code` (a sharing violation, say, where the C library's
// errno would only say "Permission denied"), without the full stop and line end it ends with.
std::string WindowsErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string utf8 = length > 0 ? Utf8(text, static_cast<int>(length)) : std::string();
  LocalFree(text);
  while (!utf8.empty() &&
         (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ' || utf8.back() == '.')) {
    utf8.pop_back();
  }
  return utf8.empty() ? "Windows error " + std::to_string(code) : utf8;
}

}  // namespace

int OpenForReading(const std::string& path) {
  return _wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY);
}

OutputPlace ExamineOutput(const std::string& name, std::string& refusal) {
  const std::wstring wide = Wide(name);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A device such as NUL or CON has no attributes but opens like a stream.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      const DWORD type = GetFileType(handle);
      CloseHandle(handle);
      if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) return {OutputKind::kStream, name};
    }
    return {OutputKind::kNewFile, name};
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    refusal = "the output \"" + name + "\" is a folder";
  } else if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    refusal = "the output \"" + name + "\" is read-only";
  }
  return {OutputKind::kRegularFile, name};
}

int OpenStreamForWriting(const std::string& path) {
  return _wopen(Wide(path).c_str(), _O_WRONLY | _O_BINARY);
}

int CreateUniqueFile(std::string& pattern) {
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

bool TakePermissionsOf(int /*fd*/, const std::string& /*like*/) {
  return true;
}

bool SyncToDisk(int fd) {
  return _commit(fd) == 0;
}

void HandToDisk(int /*fd*/, long long /*offset*/, long long /*length*/) {}

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& reason) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  reason = WindowsErrorText(GetLastError());
  return false;
}

// MoveFileExW with MOVEFILE_WRITE_THROUGH returns only when the move is on the disk.
bool SyncFolderOf(const std::string& /*path*/) {
  return true;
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

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// `path` with every symbolic link of its last part followed, also to a target that does not
// exist yet, as a shell redirect would; the folders above are left as they are. Empty with
// errno set for a loop of links.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) == target.size()) return path;
    target.resize(static_cast<std::size_t>(length));
    path = target.starts_with('/') ? target : FolderOf(path) + "/" + target;
  }
  errno = ELOOP;
  return {};
}

}  // namespace

OutputPlace ExamineOutput(const std::string& name, std::string& refusal) {
  const std::string quoted = "\"" + name + "\"";
  struct stat status {};
  if (stat(name.c_str(), &status) == 0 &&
      (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
    return {OutputKind::kStream, name};
  }
  const std::string path = FollowLinks(name);
  if (path.empty()) {
    refusal = "cannot follow the links of the output " + quoted + ": " + std::strerror(errno);
    return {};
  }
  if (lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return {OutputKind::kNewFile, path};
    refusal = "cannot use the output " + quoted + ": " + std::strerror(errno);
    return {};
  }
  if (S_ISDIR(status.st_mode)) {
    refusal = "the output " + quoted + " is a folder";
  } else if (!S_ISREG(status.st_mode)) {
    refusal = "the output " + quoted +
              " is neither an ordinary file nor a character device or FIFO; it is left alone";
  } else if (access(path.c_str(), W_OK) != 0) {
    refusal = "the output " + quoted + " may not be written: " + std::strerror(errno);
  } else {
    // In a folder with the sticky bit (such as /tmp) another user's file is left alone unless
    // the folder is ours, the superuser's runs included: it is how files there are attacked.
    struct stat folder {};
    const uid_t user = geteuid();
    if (stat(FolderOf(path).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
        status.st_uid != user && folder.st_uid != user) {
      refusal = "the output " + quoted +
                " belongs to another user in a folder where only its owner may replace it";
    }
  }
  return {OutputKind::kRegularFile, path};
}

int OpenStreamForWriting(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_NOCTTY);
}

int CreateUniqueFile(std::string& pattern) {
  return mkstemp(pattern.data());
}

bool TakePermissionsOf(int fd, const std::string& like) {
  // mkstemp makes the file private; the result gets the old file's permissions, or those a new
  // file would get.
  struct stat existing {};
  mode_t mode;
  if (stat(like.c_str(), &existing) == 0) {
    // Owner and group first, since a change of owner may clear the set-id bits. Only the
    // superuser may give a file away; anyone may give it one of their own groups.
    if (fchown(fd, existing.st_uid, existing.st_gid) != 0) {
      [[maybe_unused]] const int ignored = fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
    }
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  return fchmod(fd, mode) == 0;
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

bool MoveIntoPlace(const std::string& from, const std::string& to, std::string& reason) {
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

bool SyncFolderOf(const std::string& path) {
  const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return true;  // a folder the user may write but not read cannot be synced
  const bool synced = fsync(folder) == 0 || errno == EINVAL;  // EINVAL: no folder sync there
  const int reason = errno;
  close(folder);
  errno = reason;
  return synced;
}

bool RemoveFile(const char* path) {
  return unlink(path) == 0;
}

void UseBinaryStandardStreams() {}

#endif

std::string TemporaryFolder() {
  for (const char* variable : {"TMPDIR", "TEMP", "TMP"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

}  // namespace rimag::cli
