// The calculation for the browser page, as plain C functions that the page's script calls: the
// 25 field texts in and out as UTF-8, and the Calculate command over them in memory.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Puts every field back to the text it has when the window opens.
void rimag_reset(void);

// Sets field 1 to 25 to the UTF-8 text `text`.
void rimag_set_text(int field, const char* text);

// Field 1 to 25's text, valid until the next call of any of these functions.
const char* rimag_text(int field);

// Runs Calculate over the fields (its road over the memory store). Returns 0 when it ran to the end; otherwise 1, the fields
// written before the failure keeping their new texts and the others their old ones, and
// rimag_failure_message tells what failed.
int rimag_calculate(void);

// The message about the last failure, as the window shows it (lines end in "\n"), or empty.
const char* rimag_failure_message(void);

#ifdef __cplusplus
}
#endif
