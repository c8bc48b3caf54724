#include "ui/line_edit_field_store.h"

#include <QLineEdit>

#include "ui/utf8_text.h"

namespace rimag::ui {

LineEditFieldStore::LineEditFieldStore(const std::array<QLineEdit*, kFieldCount>& boxes)
    : boxes_(boxes) {}

std::string LineEditFieldStore::GetText(int field) const {
  RequireFieldNumber(field);
  return boxes_[field - 1]->text().toStdString();
}

void LineEditFieldStore::SetText(int field, std::string_view text) {
  RequireFieldNumber(field);
  QLineEdit* box = boxes_[field - 1];
  box->setText(FromUtf8(text));
  // The start of a text longer than its box shows, as a desktop text box shows what a program
  // writes into it; a line edit would put the caret after the last character and show the tail.
  box->setCursorPosition(0);
}

}  // namespace rimag::ui
