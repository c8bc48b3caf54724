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
  boxes_[field - 1]->setText(FromUtf8(text));
}

}  // namespace rimag::ui
