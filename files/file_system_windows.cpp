#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "files/file_system.h"
#include "files/temporary_name.h"
#include "files/windows_text.h"

namespace rimag::cli {

int OpenForReading(const std::string& path) {
  return _wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY);
}

namespace {

// The volume and the file's index on it: what tells one file from another on Windows.
void TakeIdentity(HANDLE handle, DescriptorStatus& status) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information)) return;
  status.identity_known = true;
  status.device = information.dwVolumeSerialNumber;
  status.node = (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) |
                information.nFileIndexLow;
}

}  // namespace

bool QueryDescriptor(int fd, DescriptorStatus& status) {
  struct _stat64 file_status {};
  if (_fstat64(fd, &file_status) != 0) return false;
  status.folder = (file_status.st_mode & _S_IFMT) == _S_IFDIR;
  status.regular_file = (file_status.st_mode & _S_IFMT) == _S_IFREG;
  status.size = file_status.st_size;
  if (status.regular_file) TakeIdentity(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), status);
  return true;
}

bool QueryPath(const std::string& path, DescriptorStatus& status) {
  // Opened for no access at all, which every sharing mode allows, and a folder too.
  const HANDLE handle =
      CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ENOENT;
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileInformationByHandle(handle, &information)) {
    status.folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.regular_file = !status.folder;
    status.size =
        static_cast<long long>((static_cast<unsigned long long>(information.nFileSizeHigh) << 32) |
                               information.nFileSizeLow);
  }
  TakeIdentity(handle, status);
  CloseHandle(handle);
  return true;
}

bool IsTerminal(int fd) {
  return _isatty(fd) != 0;
}

const char* EndOfInputKeys() {
  return "Ctrl+Z and Enter at the start of a line";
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
    const int fd =
        _wopen(Wide(name).c_str(), _O_CREAT | _O_EXCL | _O_BINARY | flags, _S_IREAD | _S_IWRITE);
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
  return CreateUniqueFileWith(pattern, _O_RDWR);
}

// Windows deletes a file opened with _O_TEMPORARY when its last handle closes, which the system
// does for a program however it ends.
int CreateNamelessFile(std::string& pattern) {
  return CreateUniqueFileWith(pattern, _O_RDWR | _O_TEMPORARY);
}

namespace {

// The current user's security identifier as text ("S-1-5-21-..."), or "" when it cannot be read.
std::wstring CurrentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  wchar_t* text = nullptr;
  std::wstring sid;
  if (size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) {
    sid = text;
    LocalFree(text);
  }
  CloseHandle(token);
  return sid;
}

int ErrnoOf(DWORD code) {
  switch (code) {
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

}  // namespace

// The folder's access list is its own, not inherited from the temporary folder (which may be a
// shared one, such as C:\Windows\Temp, where every user may create files in the folders of
// others): the current user alone, for the folder and all inside it.
bool CreatePrivateFolder(std::string& pattern) {
  const std::wstring sid = CurrentUserSid();
  if (sid.empty()) {
    errno = EACCES;
    return false;
  }
  const std::wstring only_the_user = L"D:P(A;OICI;FA;;;" + sid + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(only_the_user.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    errno = ErrnoOf(GetLastError());
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  bool made = false;
  for (int attempt = 0; attempt < 100 && !made; ++attempt) {
    const std::string name = UniqueName(pattern);
    // Fails on a name that exists, a folder, file or link of anyone's.
    if (CreateDirectoryW(Wide(name).c_str(), &attributes)) {
      pattern = name;
      made = true;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      break;
    }
  }
  const DWORD code = GetLastError();
  LocalFree(descriptor);
  if (!made) errno = ErrnoOf(code);
  return made;
}

bool RemoveFile(const char* path) {
  return _wunlink(Wide(path).c_str()) == 0;
}

bool RemoveFolder(const char* path) {
  return _wrmdir(Wide(path).c_str()) == 0;
}

bool OpenFilesOutliveTheirName() {
  return false;
}

void UseBinaryStandardStreams() {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
}

}  // namespace rimag::cli
