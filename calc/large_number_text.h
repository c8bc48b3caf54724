// The two forms the fields show, for the doubles that the everyday writers decline: whole
// numbers from 2^53 on, infinities and NaN. Exact integer arithmetic and Dragonbox's digits
// only, so that every platform writes the same characters (std::to_chars is not in every C++
// library, and where it is, it is the library's own code). The texts are those std::to_chars
// writes with GCC's library.
#pragma once

#include <cstddef>

namespace rimag {

// The room the thousandths writer needs at `out`: the 309 digits of the largest double, a sign,
// a full stop and three decimals. The shortest form takes at most 24 characters.
inline constexpr std::size_t kLargeThousandthsRoom = 320;
inline constexpr std::size_t kLargeShortestRoom = 24;

// The shortest text that reads back as `x`, for |x| >= 2^53, an infinity or NaN: the shortest
// digits in exponent form ("1e+23", "-1.2345678901234567e+300") unless the fixed form is no
// longer, which then shows the whole number with all its exact digits ("9007199254740993" is
// never written; 2^53 + 2 is "9007199254740994"). Infinities are "inf" and "-inf", NaN is "nan"
// or "-nan" after its sign bit. Returns the text's length.
[[nodiscard]] std::size_t WriteShortestLarge(double x, char* out);

// `x` rounded to thousandths (ties to even) with all three decimals, for |x| >= 2^43, an
// infinity or NaN ("inf", "-inf", "nan", "-nan"). Returns the text's length.
[[nodiscard]] std::size_t WriteThousandthsLarge(double x, char* out);

}  // namespace rimag
