// The known name a mistyped one was most likely meant to be, for a "did you mean" hint.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rimag::cli {

// The number of single-character insertions, deletions, substitutions and swaps of two
// neighbours that turn `from` into `to` (the optimal string alignment distance).
std::size_t EditDistance(std::string_view from, std::string_view to);

// The name of `known` closest to `given`, when it is close enough to be a slip of the fingers:
// at most 2 edits, and at most (n + 1) / 3 for a given name of n characters after its leading
// dashes (none for one character, one for two to four); else the only known name that the given
// one starts, when that has 3 characters or more after its dashes. Ties go to the first name
// listed. The dashes count in the edits, so "-on-error" is one edit from "--on-error".
std::optional<std::string> NearestName(std::string_view given, std::span<const std::string> known);

}  // namespace rimag::cli
