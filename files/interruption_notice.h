// What an interrupted run says on standard error as it ends: kept in fixed storage, so that a
// signal handler can write it with one system call and no allocation.
#pragma once

#include <csignal>
#include <cstddef>
#include <string_view>

namespace rimag::cli {

// The notice for the run's state: the one for "no row written yet" until NoteOutputWritten,
// then the other. Empty when none was given.
std::string_view InterruptionNotice();

// Installs the handler of the signals that end the program (output_file_posix.cpp and
// output_file_windows.cpp): it removes the temporary file, if any, writes the notice for an
// interruption, and ends the program by the signal.
void HandleEndingSignals();

// The signals whose notice is written: an interruption (Ctrl+C) or a request to end.
inline bool SignalIsAnInterruption(int signal_number) {
  return signal_number == SIGINT || signal_number == SIGTERM;
}

}  // namespace rimag::cli
