#include "batch/batch_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "calc/escaped_text.h"
#include "files/file_system.h"

namespace rimag::cli {

namespace {

constexpr long long kHandToDiskBytes = 8 << 20;
// The pieces in which Commit hands on what was not handed on as it was written (a FITS table
// written in place), each waited for, so that a progress line can follow them.
constexpr long long kCommitPieceBytes = 64 << 20;

}  // namespace

bool BatchOutput::Open(const std::optional<std::string>& name, std::string& error) {
  if (!name || *name == "-") return true;
  if (name->empty()) {
    error = "the output name is empty";
    return false;
  }
  shown_name_ = QuoteText(*name, kWholeText);
  if (!file_.Open(*name, shown_name_, error)) return false;
  named_ = true;
  fd_ = file_.fd();
  return true;
}

void BatchOutput::Fail(const char* what) {
  error_ = std::string(what) + " " + shown_name_ + ": " + std::strerror(errno);
}

// Every few megabytes the system is asked to start putting a file's rows on the disk, so that
// Commit does not wait for all of them at once.
bool BatchOutput::Write(std::string_view bytes) {
  NoteOutputWritten();
  if (!WriteAll(fd_, bytes)) {
    Fail("cannot write");
    return false;
  }
  if (!file_.replaces()) return true;
  written_ += static_cast<long long>(bytes.size());
  if (written_ - handed_to_disk_ >= kHandToDiskBytes) {
    HandToDisk(fd_, handed_to_disk_, written_ - handed_to_disk_);
    handed_to_disk_ = written_;
  }
  return true;
}

void BatchOutput::HandTheRestToDisk(const std::function<void(double fraction)>& on_progress) {
  DescriptorStatus status;
  if (!QueryDescriptor(fd_, status) || status.size <= handed_to_disk_) return;
  const long long first = handed_to_disk_;
  const long long rest = status.size - first;
  if (on_progress) on_progress(0);
  for (long long done = 0; done < rest;) {
    const long long piece = std::min(kCommitPieceBytes, rest - done);
    HandToDisk(fd_, first + done, piece);
    done += piece;
    if (on_progress) on_progress(static_cast<double>(done) / static_cast<double>(rest));
  }
  handed_to_disk_ = status.size;
}

bool BatchOutput::Commit(const std::function<void(double fraction)>& on_progress) {
  if (!named_) return true;
  if (!file_.replaces()) {
    if (file_.Close()) return true;
    Fail("cannot write");
    return false;
  }
  HandTheRestToDisk(on_progress);
  bool written = SyncToDisk(fd_);
  int reason = errno;
  if (!file_.Close() && written) {
    written = false;
    reason = errno;
  }
  if (!written) {
    errno = reason;
    Fail("cannot write");
    file_.Discard();
    return false;
  }
  if (!file_.PutInPlace(error_)) return false;
  if (!file_.SyncFolder()) {
    error_ = "the rows are in " + shown_name_ + ", but its folder could not be written to the " +
             "disk: " + std::strerror(errno);
    return false;
  }
  return true;
}

void BatchOutput::Discard() {
  file_.Discard();
}

}  // namespace rimag::cli
