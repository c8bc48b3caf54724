// The 25 fields as the window's text boxes: UTF-8 to the calculation, QString in the boxes.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "calc/field_store.h"

class QLineEdit;

namespace rimag::ui {

class LineEditFieldStore final : public FieldStore {
 public:
  // boxes[n - 1] is the box of field n.
  explicit LineEditFieldStore(const std::array<QLineEdit*, kFieldCount>& boxes);

  std::string GetText(int field) const override;
  void SetText(int field, std::string_view text) override;

 private:
  std::array<QLineEdit*, kFieldCount> boxes_;
};

}  // namespace rimag::ui
