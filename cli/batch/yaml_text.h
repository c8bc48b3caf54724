// YAML scalars as ECSV's header holds them: the escapes of double-quoted scalars read back
// into UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace rimag::cli {

// Appends the UTF-8 bytes of `code`, a code point that is not a surrogate, up to U+10FFFF.
void AppendUtf8(char32_t code, std::string& out);

}  // namespace rimag::cli
