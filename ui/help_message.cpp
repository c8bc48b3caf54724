#include "ui/help_message.h"

#include <QMessageBox>

#include "ui/help_text.h"
#include "ui/utf8_text.h"

namespace rimag::ui {

QString BuildHelpMessage() {
  return FromUtf8(HelpMessageText());
}

void ShowHelpMessage(QWidget* parent, const QString& message) {
  QMessageBox box(parent);
  box.setObjectName(QStringLiteral("HelpMessage"));
  box.setWindowTitle(FromUtf8(kHelpTitleText));
  box.setIcon(QMessageBox::NoIcon);
  box.setTextFormat(Qt::PlainText);
  // Qt's labels break lines at a line feed, not at a lone carriage return.
  QString shown = message;
  shown.replace(QChar(13), QChar(10));
  box.setText(shown);
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();  // which button closed it is never looked at
}

}  // namespace rimag::ui
