/*
 * Puts together the failure message in a fixed order, with Japanese beside or before the English.
 * The kind is always named, while the field, the quoted text and the closing note each depend on
 * what the failure carries.
 */
#include "ui/failure_text.h"

#include "calc/escaped_text.h"
#include "calc/field_names.h"

namespace rimag::ui {

namespace {

std::string_view JapaneseKindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::kNotANumber:
      return "数値ではありません";
    case FailureKind::kOverflow:
      return "オーバーフロー";
    case FailureKind::kNoLogarithm:
      return "対数がありません";
    case FailureKind::kFloatingPointFault:
      return "浮動小数点例外";
  }
  // Reached only by a kind that has no case above, so the message still has a Japanese heading.
  return "実行時エラー";
}

}  // namespace

std::string FailureMessageText(const RunTimeFailure& failure) {
  std::string message = "計算を中止しました: ";
  message += JapaneseKindName(failure.kind());
  message += "\nThe calculation stopped: ";
  message += KindName(failure.kind());
  if (failure.field() != RunTimeFailure::kNoField) {
    message += "\n\n欄 / Field: " + FieldLabel(failure.field());
  }
  if (failure.ShowsText()) {
    message += "\n文字列 / Text: " + QuoteText(failure.text());
  }
  // Without a field there is no "before it" to speak of, so the note is left out.
  if (failure.field() != RunTimeFailure::kNoField) {
    message +=
        "\n\nそれまでに書き込まれた欄は新しい値のままです。\n"
        "The fields written before it keep their new values.";
  }
  return message;
}

}  // namespace rimag::ui
