// The place the rows of rimag-cli batch -o NAME go: a descriptor the name stands for (such as
// /dev/stdout), a stream (a terminal, character device or FIFO) written to directly, or a file,
// whose rows go to a temporary file in its folder that takes its place only when the run
// succeeds. What the name leads to is examined once, before anything is read, and the file
// that is replaced is the one examined.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace rimag::cli {

// What Ctrl+C (or SIGTERM) says on standard error as it ends the run: `before` while no row has
// gone to the output, `after` once one has. Makes the signals say it even when no temporary
// file is made (standard output); a signal the program was started with ignored stays ignored.
void SayWhenInterrupted(std::string_view before, std::string_view after);
// Rows have gone to the output: an interruption from now on says `after`.
void NoteOutputWritten();

class OutputFile {
 public:
  OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // Discard

  // Examines `name` (named `shown` in messages) and opens what it leads to; for a file, makes
  // the temporary file beside it with the owner, group and permissions the result is to have.
  // False with the reason in `error` when the name cannot be used; then nothing is left behind.
  [[nodiscard]] bool Open(const std::string& name, const std::string& shown, std::string& error);

  // The descriptor the rows are written to; a temporary file's is open for reading too (a FITS
  // table is written in place there, its header patched at the end).
  int fd() const { return fd_; }
  // Whether the rows go to a temporary file that PutInPlace puts in the file's place.
  bool replaces() const { return !temporary_.empty(); }

  // Closes the descriptor, unless it is one the program was started with. False with errno set
  // when the system reports a failure then.
  [[nodiscard]] bool Close();

  // Puts the temporary file, written and closed, in the place of the file examined, provided
  // that the name still leads to that file (or, where there was none, to nothing). Otherwise,
  // or when the system refuses, the temporary file is removed and `error` says why.
  [[nodiscard]] bool PutInPlace(std::string& error);

  // Writes the folder through to the disk, so that the new name survives a power cut. False
  // with errno set when the disk reports a failure; where the folder cannot be synced (the
  // system keeps no folder to sync, or the user may not read it) there is nothing to do.
  [[nodiscard]] bool SyncFolder();

  // Closes the descriptor and removes the temporary file, if there is one.
  void Discard();

  // What the system's own calls need to know of the output beyond the descriptor.
  struct State;

 private:
  int fd_ = -1;
  bool owns_fd_ = false;   // false for a descriptor the program was started with
  std::string temporary_;  // the temporary file, while it exists
  std::unique_ptr<State> state_;
};

}  // namespace rimag::cli
