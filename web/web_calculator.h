// The calculation for the browser page, as plain C functions that the page's script calls: the
// 25 field texts in and out as UTF-8 with their sizes in bytes (a text may hold U+0000), and the
// Calculate command over them in memory. web/module_texts.js wraps the texts for the script.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Puts every field back to the text it has when the window opens.
void rimag_reset(void);

// A buffer of at least `size` bytes for the script to write a text into before it calls
// rimag_set_text; valid until the next call of rimag_text_buffer.
char* rimag_text_buffer(size_t size);

// Sets field 1 to 25 to the `size` bytes of UTF-8 at `text`, every byte kept, NULs included.
void rimag_set_text(int field, const char* text, size_t size);

// Field 1 to 25's text, valid until the next call of any of these functions, and its size in
// bytes: the text may hold NULs, so its end is where the size says, not the first NUL.
const char* rimag_text(int field);
size_t rimag_text_size(int field);

// Runs Calculate over the fields (its road over the memory store). Returns 0 when it ran to the
// end; otherwise 1, the fields written before the failure keeping their new texts and the others
// their old ones, and rimag_failure_message tells what failed.
int rimag_calculate(void);

// The message about the last failure, as the window shows it (lines end in "\n"), or empty.
// Every text it quotes has its control characters escaped, so it holds no NUL.
const char* rimag_failure_message(void);

#ifdef __cplusplus
}
#endif
