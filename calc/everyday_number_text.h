// Conversions of doubles of everyday size to text, in the two forms the fields show, faster than
// the general writers of calc/large_number_text.h: the shortest digits from Dragonbox, the
// thousandths with integer arithmetic. Each writes the very characters that GCC's std::to_chars
// writes, or declines (returns 0) and leaves the value to the general writer.
#pragma once

#include <cstddef>

namespace rimag {

// The room both writers need at `out`: more than the text, for copies of a fixed length.
inline constexpr std::size_t kEverydayTextRoom = 48;

// std::to_chars(out, out + 32, x): the shortest text that reads back as `x`, in fixed or
// exponent form, whichever is shorter (fixed on a tie); for finite |x| < 2^53 only, zero and
// subnormals included. Writes a text of at most 24 characters and returns its length, or 0 for
// any other `x`.
[[nodiscard]] std::size_t WriteShortestEveryday(double x, char* out);

// std::to_chars(out, out + 32, x, std::chars_format::fixed, 3): `x` rounded to thousandths,
// ties to even, with all three decimals; for |x| < 2^43 only. Writes a text of at most 19
// characters and returns its length, or 0 for any other `x`.
[[nodiscard]] std::size_t WriteThousandthsEveryday(double x, char* out);

}  // namespace rimag
