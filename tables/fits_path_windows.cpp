#include "tables/fits_path.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

namespace rimag::cli {

namespace {

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::wstring Wide(const std::string& utf8) {
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

// The path in the ANSI code page, or "" when a character of it has no place there.
std::string Ansi(const std::wstring& wide) {
  BOOL lossy = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                       static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy);
  if (lossy || size <= 0) return "";
  std::string ansi(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                      ansi.data(), size, nullptr, &lossy);
  return lossy ? "" : ansi;
}

// The ANSI form of an existing file's or folder's short path, or "" when there is none.
std::string ShortAnsiPath(const std::wstring& path) {
  const DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (size == 0) return "";
  std::wstring shortened(size, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), shortened.data(), size);
  if (length == 0 || length >= size) return "";
  shortened.resize(length);
  return Ansi(shortened);
}

// The path where the C library can open it: as it is, in ANSI, or in its short form.
std::string OpenablePath(const std::string& utf8_path) {
  if (IsAscii(utf8_path)) return utf8_path;
  const std::wstring wide = Wide(utf8_path);
  if (std::string ansi = Ansi(wide); !ansi.empty()) return ansi;
  return ShortAnsiPath(wide);
}

}  // namespace

int OpenFitsInput(const std::string& utf8_path) {
  return _wopen(Wide(utf8_path).c_str(), _O_RDONLY | _O_BINARY);
}

long long ReadFitsInputAt(int fd, long long offset, char* buffer, std::size_t size) {
  if (_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  std::size_t done = 0;
  while (done < size) {
    const std::size_t chunk = std::min<std::size_t>(size - done, 1u << 30);
    const int got = _read(fd, buffer + done, static_cast<unsigned>(chunk));
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long long>(done);
}

long long FitsInputSize(int fd) {
  struct _stat64 status {};
  if (_fstat64(fd, &status) != 0) return -1;
  return status.st_size;
}

void CloseFitsInput(int fd) {
  _close(fd);
}

bool WriteFitsOutputAt(int fd, long long offset, const char* bytes, std::size_t size) {
  if (_lseeki64(fd, offset, SEEK_SET) < 0) return false;
  std::size_t done = 0;
  while (done < size) {
    const std::size_t chunk = std::min<std::size_t>(size - done, 1u << 30);
    const int put = _write(fd, bytes + done, static_cast<unsigned>(chunk));
    if (put < 0) return false;
    if (put == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  return true;
}

bool TruncateFitsOutput(int fd, long long size) {
  return _chsize_s(fd, size) == 0;
}

FitsCreation::FitsCreation(std::string utf8_path) : utf8_path_(std::move(utf8_path)) {
  if (std::string path = OpenablePath(utf8_path_); !path.empty()) {
    native_path_ = std::move(path);
    return;
  }
  // A new name of ASCII letters in the folder's short form, renamed once the file is complete.
  const auto slash = utf8_path_.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? "." : utf8_path_.substr(0, slash);
  const std::string native_folder = OpenablePath(folder);
  if (native_folder.empty()) {
    native_path_ = utf8_path_;  // cfitsio then says it cannot create it
    return;
  }
  std::random_device random;
  native_path_ = native_folder + "\\rimag-fits-" + std::to_string(random()) + ".tmp";
  renamed_ = false;
}

FitsCreation::~FitsCreation() {
  if (!renamed_) DeleteFileW(Wide(native_path_).c_str());
}

bool FitsCreation::Finish(std::string& error) {
  if (renamed_) return true;
  // The ASCII path reads the same in the ANSI code page and in UTF-8.
  if (!MoveFileExW(Wide(native_path_).c_str(), Wide(utf8_path_).c_str(), MOVEFILE_WRITE_THROUGH)) {
    error = "cannot rename " + native_path_ + " to " + utf8_path_;
    return false;
  }
  renamed_ = true;
  return true;
}

}  // namespace rimag::cli
