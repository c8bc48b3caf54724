// The three ways rimag-cli prints the 25 fields.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "calc/field_store.h"

namespace rimag::cli {

enum class FieldFormat { kGrid, kFields, kJson };

// The fields as `format` asks: kGrid, the window as a table (its rows down the left, the columns
// "Star 1", "Star 2" and "合成等級", aligned by display width, no blanks at the end of a line);
// kFields, exactly 25 lines "Text<n>=<text>"; texts escaped by EscapeControlCharacters in both;
// kJson, one JSON object keyed "Text1" to "Text25", every byte that is not part of valid UTF-8
// replaced by U+FFFD so that the output stays valid JSON.
void PrintFieldsAs(FieldFormat format, const FieldStore& store, std::ostream& out);

}  // namespace rimag::cli
