/*
 * Builds two messages for a failure: a summary fixed at construction, which what() can return
 * without allocating, and a fuller description made on demand, so that it includes a field
 * attached later.
 */
#include "calc/run_time_failure.h"

#include <utility>

#include "calc/escaped_text.h"
#include "calc/field_names.h"

namespace rimag {

std::string_view KindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::kNotANumber:
      return "not a number";
    case FailureKind::kOverflow:
      return "overflow";
    case FailureKind::kNoLogarithm:
      return "no logarithm";
  }
  // Reached only by a value outside the enumerators.
  return "run-time failure";
}

namespace {

std::string Summarise(const RunTimeFailure& failure) {
  std::string summary(KindName(failure.kind()));
  if (failure.ShowsText()) {
    summary += ": ";
    summary += QuoteText(failure.text());
  }
  return summary;
}

}  // namespace

RunTimeFailure::RunTimeFailure(FailureKind kind, std::string text, int field)
    : kind_(kind), text_(std::move(text)), field_(field) {
  // Summarise reads kind_ and text_ through the object, so both must be initialised first.
  summary_ = Summarise(*this);
}

// The summary never mentions the field, so it needs no rebuilding here.
void RunTimeFailure::AttachField(int field) {
  field_ = field;
}

std::string DescribeFailure(const RunTimeFailure& failure) {
  std::string message(KindName(failure.kind()));
  if (failure.field() != kNoField) {
    message += " in ";
    message += FieldLabel(failure.field());
  }
  if (failure.ShowsText()) {
    message += ": ";
    message += QuoteText(failure.text());
  }
  return message;
}

}  // namespace rimag
