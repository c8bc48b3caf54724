/*
 * Keeps the two interruption notices in static storage, where a signal handler can read them, and
 * closes the output's descriptor if it is owned.
 */
#include "files/output_file.h"

#include <algorithm>
#include <csignal>

#include "files/file_system.h"
#include "files/interruption_notice.h"

namespace rimag::cli {

namespace {

// Room for a notice that names an output of 255 bytes, each escaped in four.
constexpr std::size_t kNoticeBytes = 1200;

struct Notice {
  char text[kNoticeBytes] = {};
  std::size_t length = 0;

  void Take(std::string_view notice) {
    // A longer notice is cut: of 1300 bytes the first 1200 stay.
    length = std::min(notice.size(), kNoticeBytes);
    std::copy_n(notice.data(), length, text);
  }
};

Notice g_before_output;
Notice g_after_output;
volatile std::sig_atomic_t g_output_written = 0;

}  // namespace

void SayWhenInterrupted(std::string_view before, std::string_view after) {
  g_before_output.Take(before);
  g_after_output.Take(after);
  // Comes last, so that the handler finds both notices filled.
  HandleEndingSignals();
}

void NoteOutputWritten() {
  g_output_written = 1;
}

std::string_view InterruptionNotice() {
  const Notice& notice = g_output_written != 0 ? g_after_output : g_before_output;
  return {notice.text, notice.length};
}

bool OutputFile::Close() {
  if (!owns_fd_) return true;
  // Cleared before closing, so that a later call, as from Discard, cannot close a reused number.
  owns_fd_ = false;
  return CloseDescriptor(fd_);
}

}  // namespace rimag::cli
