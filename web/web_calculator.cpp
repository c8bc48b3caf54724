#include "web/web_calculator.h"

#include <exception>
#include <string>

#include "calc/calculate.h"
#include "calc/field_store.h"
#include "ui/failure_text.h"

namespace {

rimag::MemoryFieldStore& Fields() {
  static rimag::MemoryFieldStore fields;
  return fields;
}

// What rimag_text and rimag_failure_message hand out: C strings that outlive the call.
std::string& ReturnedText() {
  static std::string text;
  return text;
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

void rimag_set_text(int field, const char* text) {
  Fields().SetText(field, text);
}

const char* rimag_text(int field) {
  ReturnedText() = Fields().Text(field);
  return ReturnedText().c_str();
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
