/*
 * Drives one batch run from opened input to exit status. It reads the input descriptor piece by
 * piece into a BatchRun, whose output callback writes either to standard output or to a temporary
 * file beside the target. That file replaces the target only when Finish returns one of the two
 * statuses that count as complete; otherwise it is discarded. Its name is mirrored in a global
 * buffer shared with the signal handler, so only one such file can be tracked at a time. Row
 * messages collect in a string stream and go out after each piece, once the progress line is
 * cleared.
 */
#include "cli/batch/batch_command.h"

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "cli/batch/file_system.h"

namespace rimag::cli {

namespace {

constexpr std::size_t kReadBytes = 1 << 20;

// The temporary output file, for the signal handler to remove.
char g_temporary_path[4096] = {};

void RemoveTemporaryAndDie(int signal_number) {
  // An empty first byte means there is no file to remove. The handler reads a plain array because
  // a std::string could be half changed when the signal arrives.
  if (g_temporary_path[0] != '\0') RemoveFile(g_temporary_path);
  // The default action must be back before the signal is raised again, or the raise would lead
  // into this handler once more; this way the parent process sees the signal as the cause of the
  // end.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than offered: if 4 of 10 are taken, the loop offers the remaining
    // 6. An interrupted call wrote nothing, so the same bytes are tried again.
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Owns the temporary file: `fd_` is not negative while it is open and `path_` is not empty while
// it is there to be removed. The destructor discards whatever Commit has not moved into place, so
// an early return leaves nothing behind.
class TemporaryOutput {
 public:
  // Creates the temporary file beside `target`; `error` says why when it cannot.
  TemporaryOutput(const std::string& target, std::string& error) : target_(target) {
    const std::filesystem::path path(target);
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // For "out/rows.csv" this gives "out/.rows.csv.rimag-XXXXXX"; a bare "rows.csv" has no parent
    // path and uses ".". Staying in the target's folder matters because a rename cannot cross file
    // systems.
    std::string pattern = (folder / ("." + path.filename().string() + ".rimag-XXXXXX")).string();
    // Equal is already too long, as the copy below also needs room for the terminating null: 4095
    // bytes fit.
    if (pattern.size() >= sizeof g_temporary_path) {
      error = "the output path is too long";
      return;
    }
    fd_ = CreateUniqueFile(pattern, target);
    if (fd_ < 0) {
      error = "cannot write to the folder of \"" + target + "\": " + std::strerror(errno);
      return;
    }
    path_ = pattern;
    std::memcpy(g_temporary_path, path_.c_str(), path_.size() + 1);
    for (const int signal_number : {SIGINT, SIGTERM}) {
      std::signal(signal_number, RemoveTemporaryAndDie);
    }
#ifndef _WIN32
    for (const int signal_number : {SIGHUP, SIGPIPE}) {
      std::signal(signal_number, RemoveTemporaryAndDie);
    }
#endif
  }

  ~TemporaryOutput() {
    Discard();
  }

  // Writes `bytes` at the end of the file. Every few megabytes the system is asked to start
  // putting what came before on the disk, so that Commit does not wait for all of it at once.
  bool Write(std::string_view bytes) {
    if (!WriteAll(fd_, bytes)) return false;
    written_ += static_cast<long long>(bytes.size());
    // With writes of 3 MiB the third brings the waiting bytes to 9 MiB, past the limit of 8, so
    // bytes 0 to 9 MiB are handed over and the count starts again from there.
    if (written_ - handed_to_disk_ >= kHandToDiskBytes) {
      HandToDisk(fd_, handed_to_disk_, written_ - handed_to_disk_);
      handed_to_disk_ = written_;
    }
    return true;
  }

  // Makes the rows durable and puts them in place of the target.
  bool Commit(std::string& error) {
    if (!SyncToDisk(fd_) || close(fd_) != 0) {
      fd_ = -1;
      error = "cannot write \"" + target_ + "\": " + std::strerror(errno);
      return false;
    }
    fd_ = -1;
    if (!MoveIntoPlace(path_, target_)) {
      error = "cannot replace \"" + target_ + "\": " + std::strerror(errno);
      return false;
    }
    Forget();
    return true;
  }

  // May be called again without effect, since the first call resets both the descriptor and the
  // path; the destructor relies on this after a Commit or an explicit Discard.
  void Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!path_.empty()) RemoveFile(path_.c_str());
    Forget();
  }

 private:
  void Forget() {
    path_.clear();
    g_temporary_path[0] = '\0';
  }

  static constexpr long long kHandToDiskBytes = 8 << 20;

  std::string target_;
  std::string path_;
  int fd_ = -1;
  long long written_ = 0;
  long long handed_to_disk_ = 0;
};

// "12345 rows, 41%, 230000 rows/s", redrawn at most ten times a second on a terminal.
class Progress {
 public:
  Progress(bool shown, long long total_bytes) : shown_(shown), total_bytes_(total_bytes) {}

  void Update(long rows, std::size_t bytes) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // `last_` starts at the clock's epoch, so the first call normally draws at once.
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const double percent =
        total_bytes_ > 0 ? 100.0 * static_cast<double>(bytes) / static_cast<double>(total_bytes_)
                         : 100.0;
    std::fprintf(stderr, "\r%ld rows, %.0f%%, %.0f rows/s ", rows, percent,
                 seconds > 0 ? static_cast<double>(rows) / seconds : 0.0);
    drawn_ = true;
  }

  void Clear() {
    // The escape sequence erases to the end of the line. It is sent only when a line was drawn, so
    // redirected error output stays free of it.
    if (drawn_) std::fprintf(stderr, "\r\033[K");
    drawn_ = false;
  }

 private:
  bool shown_;
  long long total_bytes_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

int RunBatchCommand(const BatchOptions& options, std::ostream& messages) {
  UseBinaryStandardStreams();
  const bool from_stdin = options.input == "-";
  const int input_fd = from_stdin ? 0 : OpenForReading(options.input);
  if (input_fd < 0) {
    messages << "rimag-cli batch: cannot open the input \"" << options.input
             << "\": " << std::strerror(errno) << '\n';
    return kBatchExitBadInput;
  }
  struct stat input_status {};
  fstat(input_fd, &input_status);
  if (S_ISDIR(input_status.st_mode)) {
    messages << "rimag-cli batch: the input \"" << options.input << "\" is a folder\n";
    if (!from_stdin) close(input_fd);
    return kBatchExitBadInput;
  }

  // Declared before `run`, whose callback refers to it, so that it is destroyed after `run`.
  std::optional<TemporaryOutput> temporary;
  if (options.output) {
    std::string error;
    temporary.emplace(*options.output, error);
    if (!error.empty()) {
      messages << "rimag-cli batch: " << error << '\n';
      if (!from_stdin) close(input_fd);
      return kBatchExitBadInput;
    }
  }

  // Messages about rows are held for the length of one piece of input, so that the progress
  // line can be cleared before they are printed.
  std::ostringstream row_messages;
  BatchRun run(
      options.on_error,
      [&temporary](std::string_view bytes) {
        return temporary ? temporary->Write(bytes) : WriteAll(1, bytes);  // 1: standard output
      },
      row_messages, options.quiet ? 0 : kListedBadRows);
  // The line needs a terminal on standard error and a regular file as input, because only then is
  // the size a usable total for the percentage.
  Progress progress(!options.quiet && isatty(2) && S_ISREG(input_status.st_mode),
                    input_status.st_size);
  auto pass_on_messages = [&] {
    if (row_messages.tellp() <= 0) return;
    progress.Clear();
    messages << row_messages.str();
    row_messages.str({});
  };

  std::vector<char> buffer(kReadBytes);
  bool read_failed = false;
  while (true) {
    const ssize_t got = read(input_fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // The loop is left without returning, so that Finish still runs, told that the input is
      // incomplete.
      read_failed = true;
      messages << "rimag-cli batch: cannot read the input \"" << options.input
               << "\": " << std::strerror(errno) << '\n';
      break;
    }
    if (got == 0) break;
    const bool going_on = run.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    pass_on_messages();
    if (!going_on) break;
    progress.Update(run.counts().read, run.bytes_read());
  }
  if (!from_stdin) close(input_fd);
  progress.Clear();

  int status = run.Finish(!read_failed);
  pass_on_messages();
  // A run that stopped by itself keeps its own status even when reading failed as well.
  if (read_failed && status != kBatchExitStopped) status = kBatchExitBadInput;
  if (temporary) {
    const bool complete = status == kBatchExitDone || status == kBatchExitRowsLeftOutOrMarked;
    std::string error;
    if (!complete) {
      temporary->Discard();
    } else if (!temporary->Commit(error)) {
      // A failed Commit overrides a status that was complete until then, so the caller does not
      // take the target for replaced.
      messages << "rimag-cli batch: " << error << '\n';
      status = kBatchExitBadInput;
    }
  }
  return status;
}

}  // namespace rimag::cli
