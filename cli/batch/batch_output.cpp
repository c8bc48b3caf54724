/*
 * Takes rows from Open through any number of Write calls to either Commit or Discard. A non-empty
 * `temporary_` marks the case of a file that is to be replaced; Write and Commit branch on it, and
 * streams and standard output take the shorter way. `owns_fd_` tells whether the descriptor is to
 * be closed here. The temporary name is mirrored in a global buffer for the signal handler, so one
 * such file can be tracked at a time.
 */
#include "cli/batch/batch_output.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "calc/escaped_text.h"

namespace rimag::cli {

namespace {

constexpr long long kHandToDiskBytes = 8 << 20;
constexpr std::size_t kLongestName = 255;

// The temporary output file, for the signal handler to remove.
char g_temporary_path[4096] = {};

void RemoveTemporaryAndDie(int signal_number) {
  if (g_temporary_path[0] != '\0') RemoveFile(g_temporary_path);
  std::signal(signal_number, SIG_DFL);
  // On POSIX the signal is blocked while its own handler runs, so the one raised here takes
  // effect, with the default action, when the handler returns.
  std::raise(signal_number);
}

// The signals whose default action ends the program, and with it the run: each removes the
// temporary file first. A signal the program was started with ignored (nohup, a shell's
// background job) stays ignored, so that it does not end the run.
void RemoveTemporaryOnSignals() {
#ifdef _WIN32
  for (const int signal_number : {SIGINT, SIGTERM, SIGBREAK}) {
    // std::signal tells the former handling only by replacing it, so an ignored signal is noticed
    // after the change and then set back.
    if (std::signal(signal_number, RemoveTemporaryAndDie) == SIG_IGN) {
      std::signal(signal_number, SIG_IGN);
    }
  }
#else
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ, SIGXCPU,
                                  SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF}) {
    struct sigaction current {};
    // With a null new action, sigaction only reads the current one, so an ignored signal is never
    // touched.
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction cleanup {};
    cleanup.sa_handler = RemoveTemporaryAndDie;
    sigemptyset(&cleanup.sa_mask);
    sigaction(signal_number, &cleanup, nullptr);
  }
#endif
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto written = write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string TemporaryNamePattern(std::string_view file_name) {
  constexpr std::string_view kMark = ".rimag-XXXXXX";
  std::string_view kept = file_name;
  // 255 - 1 - 13 = 241 bytes. A name of 300 bytes keeps its first 241, and the full stop and the
  // mark bring it to exactly 255.
  const std::size_t room = kLongestName - 1 - kMark.size();  // 1 for the leading full stop
  if (kept.size() > room) {
    kept = kept.substr(0, room);
    // Not in the middle of a UTF-8 character.
    while (!kept.empty() && (static_cast<unsigned char>(file_name[kept.size()]) & 0xC0) == 0x80) {
      kept.remove_suffix(1);
    }
  }
  return "." + std::string(kept) + std::string(kMark);
}

BatchOutput::~BatchOutput() {
  Discard();
}

bool BatchOutput::Open(const std::optional<std::string>& name, std::string& error) {
  // The defaults already describe standard output: descriptor 1, not owned, so neither Commit nor
  // Discard closes it.
  if (!name || *name == "-") return true;
  if (name->empty()) {
    error = "the output name is empty";
    return false;
  }
  shown_name_ = QuoteText(*name, kWholeText);
  // The outcome is judged by `error` alone, so the caller must pass it in empty.
  const OutputPlace place = ExamineOutput(*name, error);
  if (!error.empty()) return false;
  if (place.kind != OutputKind::kStream) return OpenTemporaryFile(place.path, error);
  fd_ = OpenStreamForWriting(place.path);
  if (fd_ < 0) {
    error = "cannot open the output " + shown_name_ + ": " + std::strerror(errno);
    return false;
  }
  owns_fd_ = true;
  return true;
}

bool BatchOutput::OpenTemporaryFile(const std::string& path, std::string& error) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string pattern = (folder / TemporaryNamePattern(target.filename().string())).string();
  if (pattern.size() >= sizeof g_temporary_path) {
    error = "the output path is too long";
    return false;
  }
  RemoveTemporaryOnSignals();
  fd_ = CreateUniqueFile(pattern);
  if (fd_ < 0) {
    error = "cannot write to the folder of " + shown_name_ + ": " + std::strerror(errno);
    return false;
  }
  owns_fd_ = true;
  target_ = path;
  temporary_ = pattern;
  std::memcpy(g_temporary_path, temporary_.c_str(), temporary_.size() + 1);
  // By now the members describe the file, so Discard can close and remove it. The message is built
  // first because Discard may change errno.
  if (!TakePermissionsOf(fd_, path)) {
    error = "cannot give the new file for " + shown_name_ + " its permissions: " +
            std::strerror(errno);
    Discard();
    return false;
  }
  return true;
}

// Must be called before anything else can change errno.
void BatchOutput::Fail(const char* what) {
  error_ = std::string(what) + " " + shown_name_ + ": " + std::strerror(errno);
}

// Every few megabytes the system is asked to start putting a file's rows on the disk, so that
// Commit does not wait for all of them at once.
bool BatchOutput::Write(std::string_view bytes) {
  if (!WriteAll(fd_, bytes)) {
    Fail("cannot write");
    return false;
  }
  if (temporary_.empty()) return true;
  written_ += static_cast<long long>(bytes.size());
  if (written_ - handed_to_disk_ >= kHandToDiskBytes) {
    HandToDisk(fd_, handed_to_disk_, written_ - handed_to_disk_);
    handed_to_disk_ = written_;
  }
  return true;
}

bool BatchOutput::Commit() {
  if (temporary_.empty()) {
    // Closing can bring up a write error that was held back until now, so its result counts as
    // part of the writing.
    if (owns_fd_ && close(fd_) != 0) {
      owns_fd_ = false;
      Fail("cannot write");
      return false;
    }
    owns_fd_ = false;
    return true;
  }
  bool written = SyncToDisk(fd_);
  // Kept because close may overwrite errno. The descriptor is closed even after a failed sync, but
  // a close error is reported only when the sync succeeded, so the first cause is the one shown.
  int reason = errno;
  if (close(fd_) != 0 && written) {
    written = false;
    reason = errno;
  }
  // Cleared before any Discard below, which would otherwise close the descriptor a second time.
  owns_fd_ = false;
  if (!written) {
    errno = reason;
    Fail("cannot write");
    Discard();
    return false;
  }
  if (std::string reason; !MoveIntoPlace(temporary_, target_, reason)) {
    error_ = "cannot replace " + shown_name_ + ": " + reason;
    Discard();
    return false;
  }
  // From here the rows stand under the target's name, so there is no temporary file left to
  // remove. A folder that cannot be synced still makes Commit return false, but the new file stays
  // in place.
  Forget();
  if (!SyncFolderOf(target_)) {
    error_ = "the rows are in " + shown_name_ + ", but its folder could not be written to the " +
             "disk: " + std::strerror(errno);
    return false;
  }
  return true;
}

void BatchOutput::Discard() {
  // Closed before the removal, since Windows does not normally let an open file be removed. After
  // a successful Commit both conditions are false and nothing happens.
  if (owns_fd_) close(fd_);
  owns_fd_ = false;
  if (!temporary_.empty()) RemoveFile(temporary_.c_str());
  Forget();
}

void BatchOutput::Forget() {
  temporary_.clear();
  g_temporary_path[0] = '\0';
}

}  // namespace rimag::cli
