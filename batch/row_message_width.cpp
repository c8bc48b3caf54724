#include "batch/row_message_width.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "calc/run_time_failure.h"
#include "tables/csv_reader.h"

namespace rimag::cli {

namespace {

// The digits of the largest row, line or cell count: those of a 64-bit count on every system, so
// that Windows, whose long has 32 bits, sizes the column as Linux does and writes the same file.
constexpr std::size_t kNumber = std::numeric_limits<std::int64_t>::digits10 + 1;
// QuoteText's cut, its quotes and its ellipsis (three bytes of UTF-8).
constexpr std::size_t kQuotedText = 60 + 2 + 3;

constexpr std::size_t Length(std::string_view text) {
  return text.size();
}

}  // namespace

std::size_t LongestRowMessage(const BatchLayout& layout, bool csv_faults) {
  const std::size_t place = Length("row  (line )") + 2 * kNumber;
  std::size_t name = Length("cell ") + kNumber;
  for (std::size_t k = 0; k < layout.header.size(); ++k) {
    name = std::max(name, layout.ShownHeader(k).size());
  }
  for (const ResultColumn& result : layout.results) name = std::max(name, result.name.size());
  const std::size_t column = Length(", column ") + name;

  std::size_t star_names = 0;
  for (const StarInputs& star : layout.stars) {
    star_names = std::max(star_names, star.v_name.size());
    star_names = std::max(star_names, star.b_name.size() + star.b_minus_v_name.size());
  }
  std::size_t failure = 0;
  for (const FailureKind kind :
       {FailureKind::kNotANumber, FailureKind::kOverflow, FailureKind::kNoLogarithm}) {
    failure = std::max(failure, KindName(kind).size());
  }
  // What follows the place: a column named and what is said of it, or what is said of the row.
  std::size_t said = std::max({
      column + Length(": ") + failure + Length(": ") + kQuotedText,
      column + Length(": ") + star_names + Length(" is empty"),
      Length(": no colour:  and  are both empty") + star_names,
      Length(": ragged row:  cells where the header has ") + 2 * kNumber,
  });
  if (csv_faults) {
    std::size_t fault = 0;
    for (const CsvFault kind :
         {CsvFault::kQuoteInUnquotedCell, CsvFault::kTextAfterClosingQuote, CsvFault::kCellTooLong,
          CsvFault::kRecordTooLong, CsvFault::kTooManyCells}) {
      fault = std::max(fault, DescribeCsvFault(kind).size());
    }
    said = std::max(said, column + Length(": ") + fault + Length(", running on to line ") +
                              kNumber + Length(" (a quote left open?)"));
  }
  return place + said;
}

}  // namespace rimag::cli
