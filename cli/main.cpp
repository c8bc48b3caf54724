#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "calc/escaped_text.h"
#include "cli/run_cli.h"
#include "cli/utf8_arguments.h"
#include "files/file_system.h"

namespace {

int Run(int argc, char** argv) {
  const std::vector<std::string> arguments = rimag::cli::Utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return rimag::cli::RunCli(static_cast<int>(pointers.size()), pointers.data(), std::cout,
                            std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // The same bytes out on every system: no line-end translation on Windows.
  rimag::cli::UseBinaryStandardStreams();
  // Whatever ends the run early (no memory for a long cell, say) is caught here rather than
  // left to std::terminate, so that the objects on the way unwind: the temporary file of -o
  // is removed and the file it was to replace stays as it was.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "rimag-cli: stopped: out of memory\n";
  } catch (const std::exception& failure) {
    std::cerr << "rimag-cli: stopped: " << rimag::EscapeControlCharacters(failure.what()) << '\n';
  } catch (...) {
    std::cerr << "rimag-cli: stopped by an unexpected failure\n";
  }
  return rimag::cli::kExitCannotRun;
}
