#include "ui/failure_handling.h"

#include <QMessageBox>
#include <exception>

#include "calc/escaped_text.h"
#include "calc/field_names.h"
#include "ui/form1_layout.h"
#include "ui/utf8_text.h"

namespace rimag::ui {

namespace {

QString JapaneseKindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::kNotANumber:
      return QStringLiteral(u"数値ではありません");
    case FailureKind::kOverflow:
      return QStringLiteral(u"オーバーフロー");
    case FailureKind::kNoLogarithm:
      return QStringLiteral(u"対数がありません");
    case FailureKind::kFloatingPointFault:
      return QStringLiteral(u"浮動小数点例外");
  }
  return QStringLiteral(u"実行時エラー");
}

}  // namespace

QString FailureMessage(const RunTimeFailure& failure) {
  QString message = QStringLiteral(u"計算を中止しました: ") + JapaneseKindName(failure.kind()) +
                    QStringLiteral(u"\nThe calculation stopped: ") +
                    FromUtf8(KindName(failure.kind()));
  if (failure.field() != RunTimeFailure::kNoField) {
    message += QStringLiteral(u"\n\n欄 / Field: ") + FromUtf8(FieldLabel(failure.field()));
  }
  if (failure.ShowsText()) {
    message += QStringLiteral(u"\n文字列 / Text: ") + FromUtf8(QuoteText(failure.text()));
  }
  if (failure.field() != RunTimeFailure::kNoField) {
    message += QStringLiteral(
        u"\n\nそれまでに書き込まれた欄は新しい値のままです。\n"
        u"The fields written before it keep their new values.");
  }
  return message;
}

namespace {

void ShowFailureText(QWidget* window, const QString& text) {
  QMessageBox box(window);
  box.setObjectName(QStringLiteral("FailureMessage"));
  box.setWindowTitle(FromUtf8(kWindowCaption));
  box.setIcon(QMessageBox::Critical);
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
    ShowFailureText(window, QStringLiteral(u"実行時エラー\nRun-time failure: ") +
                                QString::fromLocal8Bit(failure.what()));
  }
}

}  // namespace rimag::ui
