#include "calc/number_text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <system_error>

#include <fast_float/fast_float.h>

#include "calc/run_time_failure.h"

namespace rimag {

namespace {

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Blanks of one byte: space, tab, and the line ends that come along with a pasted spreadsheet
// cell (CR, LF). Inside a number none of them is allowed.
constexpr bool IsAsciiBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Length of the blank that `text` starts with (or ends with), 0 if none.
std::size_t LeadingBlank(std::string_view text) {
  if (!text.empty() && IsAsciiBlank(text.front())) return 1;
  if (text.starts_with("\xC2\xA0")) return 2;      // U+00A0 no-break space
  if (text.starts_with("\xE3\x80\x80")) return 3;  // U+3000 ideographic space
  return 0;
}

std::size_t TrailingBlank(std::string_view text) {
  if (!text.empty() && IsAsciiBlank(text.back())) return 1;
  if (text.ends_with("\xC2\xA0")) return 2;
  if (text.ends_with("\xE3\x80\x80")) return 3;
  return 0;
}

std::string_view TrimBlanks(std::string_view text) {
  while (const std::size_t n = LeadingBlank(text)) text.remove_prefix(n);
  while (const std::size_t n = TrailingBlank(text)) text.remove_suffix(n);
  return text;
}

// Rewrites the fullwidth forms that a Japanese input method types, and the minus sign of
// typeset text, as ASCII. False when any other non-ASCII character is present.
bool ToAscii(std::string_view text, std::string& ascii) {
  ascii.clear();
  ascii.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ascii += static_cast<char>(byte);
      ++i;
      continue;
    }
    const std::string_view rest = text.substr(i);
    if (rest.size() >= 3 && rest[0] == '\xEF' && rest[1] == '\xBC') {
      const auto low = static_cast<unsigned char>(rest[2]);
      if (low >= 0x90 && low <= 0x99) {  // U+FF10..U+FF19 fullwidth digits
        ascii += static_cast<char>('0' + (low - 0x90));
      } else if (low == 0x8E) {  // U+FF0E fullwidth full stop
        ascii += '.';
      } else if (low == 0x8B) {  // U+FF0B fullwidth plus
        ascii += '+';
      } else if (low == 0x8D) {  // U+FF0D fullwidth hyphen-minus
        ascii += '-';
      } else if (low == 0xA5) {  // U+FF25 fullwidth capital E, an exponent
        ascii += 'E';
      } else {
        return false;
      }
    } else if (rest.starts_with("\xEF\xBD\x85")) {  // U+FF45 fullwidth small e, an exponent
      ascii += 'e';
    } else if (rest.starts_with("\xE2\x88\x92")) {  // U+2212 minus sign
      ascii += '-';
    } else {
      return false;
    }
    i += 3;
  }
  return true;
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The grammar of a number: an optional sign, digits with an optional full stop and further
// digits (or a full stop and digits), and an optional exponent of an e, an optional sign and
// digits. Nothing else, so that the conversion never sees a text it reads differently ("inf",
// "0x1p3").
bool MatchNumber(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t integer_start = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  bool has_digits = i != integer_start;
  if (i < s.size() && s[i] == '.') {
    const std::size_t fraction_start = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    has_digits = has_digits || i != fraction_start;
  }
  if (!has_digits) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t digits_start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == digits_start) return false;
  }
  return i == s.size();
}

// A plain decimal of at most 15 digits ("10.5", "-0.3", ".62", "5."), no blanks and no exponent,
// is an integer below 2^53 divided by a power of ten below 10^16, both exact in a double, so
// one correctly rounded division gives the double nearest to the text: the result
// the general road gives, without its machinery. False for every other text, which then
// takes the general road. Needs double arithmetic without excess precision.
bool ReadShortDecimal(std::string_view text, double& value) {
#if FLT_EVAL_METHOD == 0
  constexpr int kMaxDigits = 15;
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  std::uint64_t digits = 0;
  int digit_count = 0;
  int fraction_digits = -1;  // -1 until the full stop
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      if (++digit_count > kMaxDigits) return false;
      digits = digits * 10 + static_cast<unsigned>(c - '0');
      if (fraction_digits >= 0) ++fraction_digits;
    } else if (c == '.' && fraction_digits < 0) {
      fraction_digits = 0;
    } else {
      return false;
    }
  }
  if (digit_count == 0) return false;
  value = static_cast<double>(digits) / kPowersOfTen[fraction_digits < 0 ? 0 : fraction_digits];
  if (negative) value = -value;
  return true;
#else
  (void)text;
  (void)value;
  return false;
#endif
}

}  // namespace

NumberReading ReadNumberText(std::string_view text) noexcept {
  constexpr NumberReading kNotANumber{NumberTextStatus::kNotANumber, 0.0};
  if (double value = 0; ReadShortDecimal(text, value)) return {NumberTextStatus::kNumber, value};

  std::string_view number = text;
  // Most texts are plain ASCII numbers without blanks: they skip the trimming and rewriting.
  const bool plain = !number.empty() && IsAscii(number) && !IsAsciiBlank(number.front()) &&
                     !IsAsciiBlank(number.back());
  if (!plain) number = TrimBlanks(text);
  if (number.empty()) return {NumberTextStatus::kNumber, 0.0};

  std::string ascii;
  if (!plain && !IsAscii(number)) {
    try {
      if (!ToAscii(number, ascii)) return kNotANumber;
    } catch (const std::bad_alloc&) {
      return kNotANumber;
    }
    number = ascii;
  }

  if (!MatchNumber(number)) return kNotANumber;

  double value = 0.0;
  // fast_float takes no leading plus; it rounds correctly at any length, gives an infinity for a
  // number beyond the range of a double and a zero of the number's sign for one below the
  // smallest subnormal (versions that also report those as out of range give the same values).
  if (number.starts_with('+')) number.remove_prefix(1);
  const auto [end, error] =
      fast_float::from_chars(number.data(), number.data() + number.size(), value);
  if ((error != std::errc() && error != std::errc::result_out_of_range) ||
      end != number.data() + number.size()) {
    return kNotANumber;
  }
  if (std::isinf(value)) return {NumberTextStatus::kOverflow, 0.0};
  return {NumberTextStatus::kNumber, value};
}

double TextToNumber(std::string_view text) {
  const NumberReading reading = ReadNumberText(text);
  switch (reading.status) {
    case NumberTextStatus::kNumber:
      return reading.value;
    case NumberTextStatus::kOverflow:
      throw RunTimeFailure(FailureKind::kOverflow, std::string(text));
    case NumberTextStatus::kNotANumber:
      break;
  }
  throw RunTimeFailure(FailureKind::kNotANumber, std::string(text));
}

}  // namespace rimag
