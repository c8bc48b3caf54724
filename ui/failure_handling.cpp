/*
 * Runs a handler and turns a RunTimeFailure or standard exception that leaves it into a modal box.
 * Both kinds end in ShowFailureText, which returns only when the box is closed, and RunHandler
 * then returns normally.
 */
#include "ui/failure_handling.h"

#include <QMessageBox>
#include <exception>

#include "ui/failure_text.h"
#include "ui/form1_layout.h"
#include "ui/utf8_text.h"

namespace rimag::ui {

QString FailureMessage(const RunTimeFailure& failure) {
  return FromUtf8(FailureMessageText(failure));
}

namespace {

void ShowFailureText(QWidget* window, const QString& text) {
  QMessageBox box(window);
  box.setObjectName(QStringLiteral("FailureMessage"));
  box.setWindowTitle(FromUtf8(kWindowCaption));
  box.setIcon(QMessageBox::Critical);
  // The message can quote a field's text, which Qt might otherwise take for rich text.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.setStandardButtons(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace

void ShowFailure(QWidget* window, const RunTimeFailure& failure) {
  ShowFailureText(window, FailureMessage(failure));
}

void RunHandler(QWidget* window, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const RunTimeFailure& failure) {
    ShowFailure(window, failure);
  } catch (const std::exception& failure) {
    // what() is read in the system's local encoding, unlike the prefix, which is UTF-8.
    ShowFailureText(window, FromUtf8(kOtherFailurePrefix) + QString::fromLocal8Bit(failure.what()));
  }
}

}  // namespace rimag::ui
