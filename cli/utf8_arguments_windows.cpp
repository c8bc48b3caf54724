#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include <cstddef>
#include <utility>

#include "cli/utf8_arguments.h"

namespace rimag::cli {

// Windows hands main its arguments in the ANSI code page, which cannot hold every text a field
// may get (fullwidth digits, U+2212); they are taken from the wide command line as UTF-8.
std::vector<std::string> Utf8Arguments(int /*argc*/, char** /*argv*/) {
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

}  // namespace rimag::cli
