#include "ui/help_message.h"

#include <QMessageBox>

namespace rimag::ui {

QString BuildHelpMessage() {
  const QString separator(QChar(13));
  return QStringLiteral(u"V等級とB等級かB-Vを入力したのち、計算ボタンを押して下さい") + separator +
         separator + QStringLiteral(u"R = V - ( 0.508 x (B-V) + 0.040 )") + separator +
         QStringLiteral(u"I = V - ( 0.9912 x (B-V) + 0.051 )");
}

void ShowHelpMessage(QWidget* parent, const QString& message) {
  QMessageBox box(parent);
  box.setObjectName(QStringLiteral("HelpMessage"));
  box.setWindowTitle(QString::fromUtf16(kHelpTitle));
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
