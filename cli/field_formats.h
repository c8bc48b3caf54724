// The three ways rimag-cli prints the 25 fields.
#pragma once

#include <ostream>
#include <string_view>

#include "calc/field_store.h"

namespace rimag::cli {

enum class FieldFormat { kGrid, kFields, kJson };

// The window as a table: its rows down the left, the columns "Star 1", "Star 2" and "合成等級",
// aligned by display width.
void PrintGrid(const FieldStore& store, std::ostream& out);

// Exactly 25 lines "Text<n>=<text>".
void PrintFields(const FieldStore& store, std::ostream& out);

// One JSON object keyed "Text1" to "Text25".
void PrintJson(const FieldStore& store, std::ostream& out);

void PrintFieldsAs(FieldFormat format, const FieldStore& store, std::ostream& out);

// `text` as a JSON string: quotes, backslashes and control characters escaped, and any byte that
// is not part of valid UTF-8 replaced by U+FFFD so that the output stays valid JSON.
void WriteJsonString(std::string_view text, std::ostream& out);

}  // namespace rimag::cli
