#include "calc/run_time_failure.h"

#include <cstdio>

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
    case FailureKind::kFloatingPointFault:
      return "floating-point fault";
  }
  return "run-time failure";
}

namespace {

std::string Summarise(FailureKind kind, const std::string& text) {
  std::string summary(KindName(kind));
  if (!text.empty() || kind == FailureKind::kNotANumber) {
    summary += ": ";
    summary += QuoteText(text);
  }
  return summary;
}

// Length of the UTF-8 sequence that starts with `lead`; 1 for a byte that starts none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

RunTimeFailure::RunTimeFailure(FailureKind kind, std::string text, int field)
    : kind_(kind), text_(std::move(text)), field_(field), summary_(Summarise(kind_, text_)) {}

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
      // Copy one whole character so that the cut never splits a UTF-8 sequence.
      const std::size_t length = std::min(SequenceLength(byte), text.size() - i);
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
  if (!failure.text().empty() || failure.kind() == FailureKind::kNotANumber) {
    message += ": ";
    message += QuoteText(failure.text());
  }
  return message;
}

}  // namespace rimag
