#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "files/file_permissions_posix.h"
#include "files/interruption_notice.h"
#include "files/output_file.h"
#include "files/output_place_posix.h"
#include "files/posix_descriptor.h"
#include "files/temporary_name.h"

namespace rimag::cli {

struct OutputFile::State {
  std::string shown;  // how messages name the output
  // For a file: its folder, held (so that a folder renamed during the run is still the one the
  // file is put in; the temporary file's name is in it), its name there, and the file that was
  // there when it was examined (held, and its status then).
  Descriptor folder;
  std::string name;
  Descriptor examined;
  struct stat examined_status {};
};

namespace {

// The temporary output file, for the signal handler to remove: its folder and its name there.
int g_temporary_folder = -1;
char g_temporary_name[256] = {};

// The signals whose default action ends the program, and with it the run.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE, SIGQUIT,   SIGXFSZ,
                                  SIGXCPU, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};

void RemoveTemporaryAndDie(int signal_number) {
  if (g_temporary_name[0] != '\0') unlinkat(g_temporary_folder, g_temporary_name, 0);
  if (SignalIsAnInterruption(signal_number)) {
    const std::string_view notice = InterruptionNotice();
    if (!notice.empty() && write(STDERR_FILENO, notice.data(), notice.size()) < 0) {
      // Nothing more can be done inside a signal handler.
    }
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

// Each ending signal removes the temporary file first. A signal the program was started with
// ignored (nohup, a shell's background job) stays ignored, so that it does not end the run.
void HandleEndingSignals() {
  for (const int signal_number : kEndingSignals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction cleanup {};
    cleanup.sa_handler = RemoveTemporaryAndDie;
    sigemptyset(&cleanup.sa_mask);
    sigaction(signal_number, &cleanup, nullptr);
  }
}

namespace {

// The ending signals held back while it lives: one that comes while the temporary file is made
// waits until the handler can know its name.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : kEndingSignals) sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Rows written through a descriptor the program was started with, as where they would go
// without -o: appended where it was opened to append, never replacing what it refers to.
bool MayUseDescriptor(int descriptor, const std::string& shown, std::string& error) {
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0) {
    error = "the output " + shown + " is the descriptor " + std::to_string(descriptor) +
            ", which is not open";
    return false;
  }
  if ((flags & O_ACCMODE) == O_RDONLY) {
    error = "the output " + shown + " is the descriptor " + std::to_string(descriptor) +
            ", which is open only for reading";
    return false;
  }
  return true;
}

}  // namespace

OutputFile::OutputFile() : state_(std::make_unique<State>()) {}

OutputFile::~OutputFile() {
  Discard();
}

bool OutputFile::Open(const std::string& name, const std::string& shown, std::string& error) {
  State& state = *state_;
  state.shown = shown;
  OutputPlace place;
  if (!FindOutputPlace(name, shown, place, error)) return false;
  if (place.descriptor) {
    if (!MayUseDescriptor(*place.descriptor, shown, error)) return false;
    fd_ = *place.descriptor;
    return true;
  }
  if (place.name.empty()) {
    error = "the output " + shown + " is a folder";
    return false;
  }
  const int folder = place.folder.get();
  const char* const file = place.name.c_str();
  Descriptor examined(openat(folder, file, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!examined.valid() && errno != ENOENT) {
    error = "cannot use the output " + shown + ": " + std::strerror(errno);
    return false;
  }
  if (examined.valid()) {
    if (fstat(examined.get(), &state.examined_status) != 0) {
      error = "cannot use the output " + shown + ": " + std::strerror(errno);
      return false;
    }
    const mode_t type = state.examined_status.st_mode & S_IFMT;
    if (type == S_IFCHR || type == S_IFIFO) {
      fd_ = openat(folder, file, O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
      if (fd_ < 0) {
        error = "cannot open the output " + shown + ": " + std::strerror(errno);
        return false;
      }
      owns_fd_ = true;
      return true;
    }
    if (type == S_IFDIR) {
      error = "the output " + shown + " is a folder";
      return false;
    }
    if (type != S_IFREG) {
      error = "the output " + shown +
              " is neither an ordinary file nor a character device or FIFO; it is left alone";
      return false;
    }
    if (faccessat(folder, file, W_OK, 0) != 0) {
      error = "the output " + shown + " may not be written: " + std::strerror(errno);
      return false;
    }
    // In a folder with the sticky bit (such as /tmp) another user's file is left alone unless
    // the folder is ours, the superuser's runs included: it is how files there are attacked.
    struct stat folder_status {};
    const uid_t user = geteuid();
    if (fstat(folder, &folder_status) == 0 && (folder_status.st_mode & S_ISVTX) != 0 &&
        state.examined_status.st_uid != user && folder_status.st_uid != user) {
      error = "the output " + shown +
              " belongs to another user in a folder where only its owner may replace it";
      return false;
    }
  }

  HandleEndingSignals();
  const std::string pattern = TemporaryNamePattern(place.name);
  {
    const EndingSignalsHeld held;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      temporary_ = UniqueName(pattern);
      fd_ = openat(folder, temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
      temporary_.clear();
      error = "cannot write to the folder of " + shown + ": " + std::strerror(errno);
      return false;
    }
    owns_fd_ = true;
    g_temporary_folder = folder;
    std::memcpy(g_temporary_name, temporary_.c_str(), temporary_.size() + 1);
  }
  state.folder = std::move(place.folder);
  state.name = std::move(place.name);
  state.examined = std::move(examined);
  const bool given = state.examined.valid()
                         ? GivePermissionsOf(fd_, state.examined.get(), state.examined_status)
                         : GiveNewFilePermissions(fd_);
  if (!given) {
    error = "cannot give the new file for " + shown + " its permissions: " + std::strerror(errno);
    Discard();
    return false;
  }
  return true;
}

bool OutputFile::PutInPlace(std::string& error) {
  State& state = *state_;
  const int folder = state.folder.get();
  const char* const temporary = temporary_.c_str();
  const char* const file = state.name.c_str();
  bool moved = false;
  if (state.examined.valid()) {
    // The name must still lead to the file examined, whose owner and permissions were taken.
    struct stat now {};
    const bool same = fstatat(folder, file, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                      now.st_dev == state.examined_status.st_dev &&
                      now.st_ino == state.examined_status.st_ino;
    if (!same) {
      error = "the output " + state.shown +
              " was replaced by another file during the run; it is left as it is";
      Discard();
      return false;
    }
    moved = renameat(folder, temporary, folder, file) == 0;
  } else {
    // Nothing was there: nothing may be replaced, whoever made it in the meantime.
    moved = renameat2(folder, temporary, folder, file, RENAME_NOREPLACE) == 0;
    if (!moved && (errno == EINVAL || errno == ENOSYS)) {  // a file system without the flag
      struct stat now {};
      if (fstatat(folder, file, &now, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
      } else {
        moved = renameat(folder, temporary, folder, file) == 0;
      }
    }
    if (!moved && errno == EEXIST) {
      error = "the output " + state.shown +
              " was made by someone else during the run; it is left as it is";
      Discard();
      return false;
    }
  }
  if (!moved) {
    error = "cannot replace " + state.shown + ": " + std::strerror(errno);
    Discard();
    return false;
  }
  temporary_.clear();
  g_temporary_name[0] = '\0';
  return true;
}

bool OutputFile::SyncFolder() {
  const int folder = openat(state_->folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return true;  // a folder the user may write but not read cannot be synced
  const bool synced = fsync(folder) == 0 || errno == EINVAL;  // EINVAL: no folder sync there
  const int reason = errno;
  close(folder);
  errno = reason;
  return synced;
}

void OutputFile::Discard() {
  State& state = *state_;
  static_cast<void>(Close());  // the file is given up: a failed close loses nothing more
  if (!temporary_.empty()) unlinkat(state.folder.get(), temporary_.c_str(), 0);
  temporary_.clear();
  g_temporary_name[0] = '\0';
}

}  // namespace rimag::cli
