// The one way every text a user or a file supplies is shown on a terminal, in the fields output
// and in every message alike: no text can start a line of its own, move the cursor or change
// the colours.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace rimag {

// `text` with its control characters written out: \n, \r and \t for line feed, carriage return
// and tab, \xNN (lower-case hex) for every other byte of a control character (below 0x20, 0x7F,
// and the two bytes of U+0080 to U+009F, the C1 controls such as the one-byte CSI U+009B), and
// \\ for a backslash, so that every escape reads back one way. Every other byte is kept.
std::string EscapeControlCharacters(std::string_view text);

inline constexpr std::size_t kWholeText = std::numeric_limits<std::size_t>::max();

// The text in double quotes for a one-line message: escaped as above, quotes escaped as \", and
// cut after `max_characters` characters with an ellipsis (never inside a character).
std::string QuoteText(std::string_view text, std::size_t max_characters = 60);

}  // namespace rimag
