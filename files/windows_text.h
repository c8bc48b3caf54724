// UTF-8 paths and texts as Windows' wide-character calls take and give them, and the system's
// own text for an error.
#pragma once

#include <windows.h>

#include <string>

namespace rimag::cli {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const wchar_t* wide, int length);

// The system's own text for the error `code` (a sharing violation, say, where the C library's
// errno would only say "Permission denied"), without the full stop and line end it ends with.
std::string WindowsErrorText(DWORD code);

}  // namespace rimag::cli
