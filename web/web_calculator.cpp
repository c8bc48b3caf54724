#include "web/web_calculator.h"

#include <exception>
#include <string>
#include <string_view>

#include "calc/calculate.h"
#include "calc/field_store.h"
#include "ui/failure_text.h"

namespace {

rimag::MemoryFieldStore& Fields() {
  static rimag::MemoryFieldStore fields;
  return fields;
}

// What rimag_text and rimag_failure_message hand out: texts that outlive the call.
std::string& ReturnedText() {
  static std::string text;
  return text;
}
// Where the script writes a text for rimag_set_text.
std::string& TextBuffer() {
  static std::string buffer;
  return buffer;
}
std::string& FailureMessage() {
  static std::string message;
  return message;
}

}  // namespace

extern "C" {

void rimag_reset(void) {
  Fields().Reset();
}

char* rimag_text_buffer(size_t size) {
  if (TextBuffer().size() < size) TextBuffer().resize(size);
  return TextBuffer().data();
}

void rimag_set_text(int field, const char* text, size_t size) {
  Fields().SetText(field, std::string_view(text, size));
}

const char* rimag_text(int field) {
  ReturnedText() = Fields().Text(field);
  return ReturnedText().c_str();
}

size_t rimag_text_size(int field) {
  return Fields().Text(field).size();
}

int rimag_calculate(void) {
  FailureMessage().clear();
  // As the window's event dispatch does: a failure ends the handler and is described, and goes
  // no further.
  try {
    rimag::CalculateInMemory(Fields());
    return 0;
  } catch (const rimag::RunTimeFailure& failure) {
    FailureMessage() = rimag::ui::FailureMessageText(failure);
  } catch (const std::exception& failure) {
    FailureMessage() = std::string(rimag::ui::kOtherFailurePrefix) + failure.what();
  }
  return 1;
}

const char* rimag_failure_message(void) {
  return FailureMessage().c_str();
}

}  // extern "C"
