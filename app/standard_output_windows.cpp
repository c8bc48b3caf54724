#include <windows.h>

#include "app/standard_output.h"

namespace rimag::app {

void WriteStandardOutput(std::string_view line) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  // Not redirected: the console of the process that started this one, if it has one.
  if ((output == nullptr || output == INVALID_HANDLE_VALUE) &&
      AttachConsole(ATTACH_PARENT_PROCESS)) {
    output = GetStdHandle(STD_OUTPUT_HANDLE);
  }
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace rimag::app
