// YAML scalars as ECSV's header holds them: written so that PyYAML (astropy's reader) and
// libyaml (rimag's own header reader) give back the very text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rimag::cli {

// `text` as a YAML scalar on one line: plain where no reader could take it for anything else,
// single-quoted where it holds only printable characters, else double-quoted with escapes for
// every character that is a control, a line break for YAML (U+0085, U+2028, U+2029) or not
// printable for YAML (U+FEFF, U+FFFE, U+FFFF). Absent when `text` is not UTF-8, which YAML
// cannot hold.
[[nodiscard]] std::optional<std::string> YamlScalar(std::string_view text);

}  // namespace rimag::cli
