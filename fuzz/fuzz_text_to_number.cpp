// Any bytes as a field's text: either a number whose NumberToText reads back to the same
// double, or a run-time failure of kind not a number or overflow. Nothing else.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calc/number_text.h"
#include "calc/run_time_failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const rimag::NumberReading reading = rimag::ReadNumberText(text);
  try {
    const double value = rimag::TextToNumber(text);
    if (reading.status != rimag::NumberTextStatus::kNumber) std::abort();
    if (std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(reading.value)) {
      std::abort();
    }
    if (!std::isfinite(value)) std::abort();
    const double back = rimag::TextToNumber(rimag::NumberToText(value));
    if (std::bit_cast<std::uint64_t>(back) != std::bit_cast<std::uint64_t>(value)) std::abort();
    // The combined column's form never shows an exponent or "-0".
    const std::string column = rimag::NumberToColumnText(value);
    if (column.find('e') != std::string::npos || column == "-0") std::abort();
  } catch (const rimag::RunTimeFailure& failure) {
    const bool expected = (failure.kind() == rimag::FailureKind::kNotANumber &&
                           reading.status == rimag::NumberTextStatus::kNotANumber) ||
                          (failure.kind() == rimag::FailureKind::kOverflow &&
                           reading.status == rimag::NumberTextStatus::kOverflow);
    if (!expected || failure.text() != text) std::abort();
  }
  return 0;
}
