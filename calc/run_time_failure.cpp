#include "calc/run_time_failure.h"

#include <cstdio>
#include <utility>

#include "calc/field_names.h"
#include "calc/utf8_character.h"

namespace rimag {

std::string_view KindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::kNotANumber:
      return "not a number";
    case FailureKind::kOverflow:
      return "overflow";
    case FailureKind::kNoLogarithm:
      return "no logarithm";
    case FailureKind::kFloatingPointFault:
      return "floating-point fault";
  }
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
  summary_ = Summarise(*this);
}

void RunTimeFailure::AttachField(int field) {
  field_ = field;
}

std::string QuoteText(std::string_view text, std::size_t max_characters) {
  std::string quoted = "\"";
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (characters == max_characters) {
      quoted += "\xE2\x80\xA6";  // horizontal ellipsis
      break;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(byte);
      ++i;
    } else if (byte == '\n') {
      quoted += "\\n";
      ++i;
    } else if (byte == '\r') {
      quoted += "\\r";
      ++i;
    } else if (byte == '\t') {
      quoted += "\\t";
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      quoted += escape;
      ++i;
    } else {
      // Copy one whole character so that the cut never splits a UTF-8 sequence; a byte that
      // starts none is one character of its own, so it never hides the byte after it.
      const std::size_t length = DecodeUtf8(text.substr(i)).length;
      quoted.append(text.substr(i, length));
      i += length;
    }
    ++characters;
  }
  quoted += '"';
  return quoted;
}

std::string DescribeFailure(const RunTimeFailure& failure) {
  std::string message(KindName(failure.kind()));
  if (failure.field() != RunTimeFailure::kNoField) {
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
