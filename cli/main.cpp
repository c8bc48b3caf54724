#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "calc/escaped_text.h"
#include "cli/batch/file_system.h"
#include "cli/run_cli.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

namespace {

// Windows hands main its arguments in the ANSI code page, which cannot hold every text a field
// may get (fullwidth digits, U+2212); they are taken from the wide command line as UTF-8.
std::vector<std::string> Utf8Arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int k = 0; k < count; ++k) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[k], -1, nullptr, 0, nullptr, nullptr);
    std::string argument(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[k], -1, argument.data(), size, nullptr, nullptr);
    arguments.push_back(std::move(argument));
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace
#endif

namespace {

// The status of a run that could not be completed, as for an input that cannot be read.
constexpr int kExitCannotGoOn = 2;

int Run(int argc, char** argv) {
#ifdef _WIN32
  const std::vector<std::string> arguments = Utf8Arguments();
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  (void)argc;
  (void)argv;
  return rimag::cli::RunCli(static_cast<int>(pointers.size()), pointers.data(), std::cout,
                            std::cerr);
#else
  return rimag::cli::RunCli(argc, argv, std::cout, std::cerr);
#endif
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
  return kExitCannotGoOn;
}
