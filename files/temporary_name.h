// The name of the temporary file that takes an output file's place when a run succeeds.
#pragma once

#include <string>
#include <string_view>

namespace rimag::cli {

// The name of the temporary file for `file_name` (the last part of a path): hidden, marked as
// rimag's, ending in six characters "XXXXXX" to be made unique, and never longer than the 255
// bytes a name may have, however long `file_name` is.
std::string TemporaryNamePattern(std::string_view file_name);

// `pattern` with its last six characters replaced by random letters and digits.
std::string UniqueName(std::string pattern);

}  // namespace rimag::cli
