// The three ways rimag-cli prints the 25 fields.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "calc/field_store.h"

namespace rimag::cli {

enum class FieldFormat { kGrid, kFields, kJson };

// `text` with its control characters written out, so that no text can start a line of its own
// or move the cursor: \n, \r and \t for line feed, carriage return and tab, \xNN for every other
// byte of a control character (below 0x20, 0x7F, and the two bytes of U+0080 to U+009F), and
// \\ for a backslash, so that every escape reads back one way.
std::string EscapeControlCharacters(std::string_view text);

// The fields as `format` asks: kGrid, the window as a table (its rows down the left, the columns
// "Star 1", "Star 2" and "合成等級", aligned by display width, no blanks at the end of a line);
// kFields, exactly 25 lines "Text<n>=<text>", texts escaped as above in both; kJson, one JSON
// object keyed "Text1" to "Text25", every byte that is not part of valid UTF-8 replaced by
// U+FFFD so that the output stays valid JSON.
void PrintFieldsAs(FieldFormat format, const FieldStore& store, std::ostream& out);

}  // namespace rimag::cli
