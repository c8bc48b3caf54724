// rimag-cli run as a user at a terminal sees it: its standard error on a pseudo-terminal
// (POSIX systems only).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace rimag::cli::test {

// A pseudo-terminal: its controlling side, and in `side` the path of the side a program uses;
// -1 when none can be had.
inline int OpenTerminal(std::string& side) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return -1;
  side = ptsname(terminal);
  return terminal;
}

struct TerminalRun {
  int status = -1;    // as waitpid gives it
  std::string shown;  // what the program wrote to the terminal
};

// Runs rimag-cli with `arguments` after its name, its standard error on a new pseudo-terminal
// and its standard output to the file `output` when one is named; waits until it has ended.
inline TerminalRun RunOnTerminal(const std::vector<std::string>& arguments,
                                 const std::string& output = {}) {
  TerminalRun run;
  std::string side;
  const int terminal = OpenTerminal(side);
  if (terminal < 0) return run;
  const pid_t child = fork();
  if (child == 0) {
    std::vector<const char*> argv{"rimag-cli"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const int err_fd = open(side.c_str(), O_RDWR | O_NOCTTY);
    dup2(err_fd, STDERR_FILENO);
    if (!output.empty()) {
      dup2(open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
    }
    execv(RIMAG_CLI_PATH, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  char buffer[4096];
  while (true) {
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the program has closed its side
    run.shown.append(buffer, static_cast<std::size_t>(got));
  }
  waitpid(child, &run.status, 0);
  close(terminal);
  return run;
}

}  // namespace rimag::cli::test
