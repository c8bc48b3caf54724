// The one failure the calculation raises at run time, and how to describe it to a user.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "calc/field_map.h"

namespace rimag {

enum class FailureKind {
  kNotANumber,   // a field's text holds no number the calculation can read
  kOverflow,     // a number or a result beyond the range of a double
  kNoLogarithm,  // the logarithm of a sum that has none (both powers of ten underflowed)
};

// "not a number", "overflow" or "no logarithm".
std::string_view KindName(FailureKind kind);

// Thrown at the step that fails and passed on out of the calculation, which at most names the
// field it was about to write (AttachField) on the way: every field written before the step
// keeps its new text and every other field keeps its old one.
class RunTimeFailure : public std::exception {
 public:
  RunTimeFailure(FailureKind kind, std::string text, int field = kNoField);

  FailureKind kind() const noexcept { return kind_; }
  // The field being read or about to be written, 1 to 25, or kNoField.
  int field() const noexcept { return field_; }
  // The text involved (the field's text for a number that cannot be read), or empty.
  const std::string& text() const noexcept { return text_; }
  // Whether a message about the failure shows the text: a text that is no number is shown even
  // when it is empty, any other only when there is one.
  [[nodiscard]] bool ShowsText() const noexcept {
    return !text_.empty() || kind_ == FailureKind::kNotANumber;
  }

  // Names the field at which a step that knows no field of its own has failed.
  void AttachField(int field);

  // The kind and the quoted text, e.g. `not a number: "12,3"`.
  const char* what() const noexcept override { return summary_.c_str(); }

 private:
  FailureKind kind_;
  std::string text_;
  int field_;
  std::string summary_;
};

// `overflow in Text17 (Star 1, Ic B-V=V-Ic)` or `not a number in Text2 (Star 1, B): "abc"`.
std::string DescribeFailure(const RunTimeFailure& failure);

}  // namespace rimag
