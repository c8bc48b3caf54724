#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "files/file_system.h"
#include "files/interruption_notice.h"
#include "files/output_file.h"
#include "files/temporary_name.h"
#include "files/windows_text.h"

namespace rimag::cli {

struct OutputFile::State {
  std::string shown;   // how messages name the output
  std::string target;  // the file that is replaced
};

namespace {

// The temporary output file, for the signal handler to remove.
wchar_t g_temporary_path[32768] = {};

void RemoveTemporaryAndDie(int signal_number) {
  if (g_temporary_path[0] != L'\0') _wunlink(g_temporary_path);
  if (SignalIsAnInterruption(signal_number) || signal_number == SIGBREAK) {
    const std::string_view notice = InterruptionNotice();
    if (!notice.empty()) _write(2, notice.data(), static_cast<unsigned>(notice.size()));
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

// Ctrl+C and Ctrl+Break remove the temporary file before they end the run; one the program was
// started with ignored stays ignored.
void HandleEndingSignals() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGBREAK}) {
    if (std::signal(signal_number, RemoveTemporaryAndDie) == SIG_IGN) {
      std::signal(signal_number, SIG_IGN);
    }
  }
}

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() {
  Discard();
}

bool OutputFile::Open(const std::string& name, const std::string& shown, std::string& error) {
  const std::wstring wide = Wide(name);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // A device such as NUL or CON has no attributes but opens like a stream.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      const DWORD type = GetFileType(handle);
      CloseHandle(handle);
      if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        fd_ = _wopen(wide.c_str(), _O_WRONLY | _O_BINARY);
        if (fd_ < 0) {
          error = "cannot open the output " + shown + ": " + std::strerror(errno);
          return false;
        }
        owns_fd_ = true;
        return true;
      }
    }
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = "the output " + shown + " is a folder";
    return false;
  } else if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    error = "the output " + shown + " is read-only";
    return false;
  }

  // The temporary file goes beside the output: its folder part kept as given, in UTF-8 (a
  // std::filesystem::path made from a narrow string would read it in the ANSI code page, and
  // a folder named in any other script would not be found). A drive-relative "C:out.csv" keeps
  // its drive.
  const std::size_t separator = name.find_last_of("/\\");
  std::size_t folder_length = separator == std::string::npos ? 0 : separator + 1;
  if (folder_length == 0 && name.size() >= 2 && name[1] == ':') folder_length = 2;
  std::string pattern =
      name.substr(0, folder_length) + TemporaryNamePattern(name.substr(folder_length));
  const std::wstring wide_pattern = Wide(pattern);
  if (wide_pattern.size() >= std::size(g_temporary_path)) {
    error = "the output path is too long";
    return false;
  }
  HandleEndingSignals();
  fd_ = CreateUniqueFile(pattern);
  if (fd_ < 0) {
    error = "cannot write to the folder of " + shown + ": " + std::strerror(errno);
    return false;
  }
  owns_fd_ = true;
  state_->shown = shown;
  state_->target = name;
  temporary_ = pattern;
  const std::wstring wide_temporary = Wide(pattern);
  std::memcpy(g_temporary_path, wide_temporary.c_str(),
              (wide_temporary.size() + 1) * sizeof(wchar_t));
  return true;
}

bool OutputFile::PutInPlace(std::string& error) {
  if (MoveFileExW(Wide(temporary_).c_str(), Wide(state_->target).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    temporary_.clear();
    g_temporary_path[0] = L'\0';
    return true;
  }
  error = "cannot replace " + state_->shown + ": " + WindowsErrorText(GetLastError());
  Discard();
  return false;
}

// MoveFileExW with MOVEFILE_WRITE_THROUGH returns only when the move is on the disk.
bool OutputFile::SyncFolder() {
  return true;
}

void OutputFile::Discard() {
  static_cast<void>(Close());  // the file is given up: a failed close loses nothing more
  if (!temporary_.empty()) _wunlink(Wide(temporary_).c_str());
  temporary_.clear();
  g_temporary_path[0] = L'\0';
}

}  // namespace rimag::cli
