// How long the message of a bad row of a run can be, so that a FITS output's error column is
// made wide enough for every message before the first one is seen.
#pragma once

#include <cstddef>

#include "batch/batch_layout.h"

namespace rimag::cli {

// The longest message a bad row of `layout` can be given, in bytes: its place ("row 4 (line
// 5)", numbers of any size), the column it names (the longest of the header's names as
// messages show them, and of the result columns'), and the longest of what is said of it: a
// missing V or colour, a ragged row, a cell that is not a number or overflows (its text quoted,
// cut after 60 characters), and, for a text read as CSV (`csv_faults`), the reader's faults. A
// quoted text is counted a byte a character: one with escapes or characters beyond ASCII may
// be longer, and then widens the column (fits_writer.h).
std::size_t LongestRowMessage(const BatchLayout& layout, bool csv_faults);

}  // namespace rimag::cli
