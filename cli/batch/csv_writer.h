// Writes CSV cells: a cell is quoted only where it holds a comma, a quote or a line break, with
// its quotes doubled, so that every other cell goes out exactly as its bytes stand.
#pragma once

#include <string>
#include <string_view>

namespace rimag::cli {

void AppendCsvCell(std::string& out, std::string_view cell);

}  // namespace rimag::cli
