// Where the rows of rimag-cli batch go: standard output, or what -o names (see OutputFile): a
// descriptor or stream written to directly, or a file replaced only when the run succeeds.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/output_file.h"

namespace rimag::cli {

class BatchOutput {
 public:
  BatchOutput() = default;
  BatchOutput(const BatchOutput&) = delete;
  BatchOutput& operator=(const BatchOutput&) = delete;
  ~BatchOutput() = default;  // the file's destructor leaves it as it was

  // Makes ready the output `name` (standard output when absent or "-"). False, with the reason
  // in `error`, when it cannot be used; then nothing has been written anywhere.
  [[nodiscard]] bool Open(const std::optional<std::string>& name, std::string& error);

  // The descriptor the rows are written to.
  int fd() const { return fd_; }
  // How messages name the output: the name quoted, or "standard output".
  const std::string& shown_name() const { return shown_name_; }

  // Whether the rows go to a file that is replaced only by Commit (and left as it was by
  // Discard), not to a stream that has them as they are written.
  bool replaced_on_commit() const { return named_ && file_.replaces(); }

  // The file the rows go to when it is one that Commit puts in place (the temporary file, open
  // for reading and writing and empty until written): a table may be written into it in place,
  // rewound to patch its header, instead of through Write. -1 for any other output.
  int rewindable_file() const { return replaced_on_commit() ? fd_ : -1; }

  // Writes `bytes` after the rows before them. On failure `error()` says what and why.
  [[nodiscard]] bool Write(std::string_view bytes);
  const std::string& error() const { return error_; }

  // Ends a run that succeeded: a file's rows are made durable and put in its place. False with
  // `error()` set when that fails. `on_progress`, when given, is told how far the rows not yet
  // on the disk have gone to it (from 0 to 1), piece by piece.
  [[nodiscard]] bool Commit(const std::function<void(double fraction)>& on_progress = {});

  // Ends a run that did not succeed: a file is left as it was.
  void Discard();

 private:
  void Fail(const char* what);
  // Hands the file's bytes not yet handed to the disk, in pieces.
  void HandTheRestToDisk(const std::function<void(double fraction)>& on_progress);

  std::string shown_name_ = "standard output";  // how messages name the output
  OutputFile file_;
  bool named_ = false;  // -o names something other than standard output
  int fd_ = 1;
  long long written_ = 0;
  long long handed_to_disk_ = 0;
  std::string error_;
};

}  // namespace rimag::cli
