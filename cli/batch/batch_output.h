// Where the rows of rimag-cli batch go: standard output, a stream named by -o (a terminal,
// character device or FIFO, written to directly), or a file, whose rows go to a temporary file
// in the same folder that takes the file's place only when the run succeeds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/batch/file_system.h"

namespace rimag::cli {

class BatchOutput {
 public:
  BatchOutput() = default;
  BatchOutput(const BatchOutput&) = delete;
  BatchOutput& operator=(const BatchOutput&) = delete;
  ~BatchOutput();

  // Makes ready the output `name` (standard output when absent or "-"). False, with the reason
  // in `error`, when it cannot be used; then nothing has been written anywhere.
  bool Open(const std::optional<std::string>& name, std::string& error);

  // The descriptor the rows are written to.
  int fd() const { return fd_; }

  // Writes `bytes` after the rows before them. On failure `error()` says what and why.
  bool Write(std::string_view bytes);
  const std::string& error() const { return error_; }

  // Ends a run that succeeded: a file's rows are made durable and put in its place. False with
  // `error()` set when that fails.
  bool Commit();

  // Ends a run that did not succeed: a file is left as it was.
  void Discard();

 private:
  bool OpenTemporaryFile(const std::string& path, std::string& error);
  void Fail(const char* what);
  void Forget();

  std::string shown_name_ = "standard output";  // how messages name the output
  std::string target_;                          // the file that is replaced
  std::string temporary_;                       // the temporary file, while it exists
  int fd_ = 1;
  bool owns_fd_ = false;
  long long written_ = 0;
  long long handed_to_disk_ = 0;
  std::string error_;
};

// The name of the temporary file for `file_name` (the last part of a path): hidden, marked as
// rimag's, ending in six characters "XXXXXX" to be made unique, and never longer than the 255
// bytes a name may have, however long `file_name` is.
std::string TemporaryNamePattern(std::string_view file_name);

}  // namespace rimag::cli
