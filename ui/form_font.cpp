#include "ui/form_font.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QStyle>
#include <string_view>

#include "ui/form1_layout.h"
#include "ui/twips.h"
#include "ui/utf8_text.h"

namespace rimag::ui {

bool ControlFits(const ControlSpec& control, const QFontMetrics& metrics, const QStyle& style) {
  const int width = TwipsToPixels(control.width);
  const int height = TwipsToPixels(control.height);
  switch (control.kind) {
    case ControlKind::kTextBox: {
      // A line edit keeps its frame and one pixel above and below the text.
      const int frame = style.pixelMetric(QStyle::PM_DefaultFrameWidth);
      return metrics.height() <= height - 2 * frame - 2;
    }
    case ControlKind::kPushButton: {
      const int frame = style.pixelMetric(QStyle::PM_DefaultFrameWidth);
      const int margin = style.pixelMetric(QStyle::PM_ButtonMargin);
      return metrics.horizontalAdvance(FromUtf8(control.caption)) + 2 * margin <= width &&
             metrics.height() <= height - 2 * frame;
    }
    case ControlKind::kLabel: {
      if (control.role == ControlRole::kReferenceCaption) {
        return metrics.horizontalAdvance(FromUtf8(kLabel10FirstLine)) <= width &&
               metrics.lineSpacing() + metrics.height() <= height;
      }
      return metrics.horizontalAdvance(FromUtf8(control.caption)) <= width &&
             metrics.height() <= height;
    }
  }
  return false;
}

namespace {

constexpr int kSmallestPixelSize = 7;

// The control that stops the larger sizes in the usual interface fonts: the two-line caption,
// whose box must hold two lines. Testing it first ends a failing pass before any Japanese caption
// is measured, so the sizes that do not fit never load the font engines for the Japanese text. The
// order changes nothing else: a size fits when every control fits.
constexpr ControlRole kLimitingControl = ControlRole::kReferenceCaption;

bool EverythingFits(const QFont& font, const QStyle& style) {
  const QFontMetrics metrics(font);
  for (const ControlSpec& control : kForm1Controls) {
    if (control.role == kLimitingControl && !ControlFits(control, metrics, style)) return false;
  }
  for (const ControlSpec& control : kForm1Controls) {
    if (control.role != kLimitingControl && !ControlFits(control, metrics, style)) return false;
  }
  return true;
}

}  // namespace

QFont FitFormFont(const QFont& base, const QStyle& style) {
  QFont font = base;
  int pixel_size = QFontInfo(base).pixelSize();
  font.setPixelSize(pixel_size);
  while (pixel_size > kSmallestPixelSize && !EverythingFits(font, style)) {
    font.setPixelSize(--pixel_size);
  }
  return font;
}

QString Label10SecondLine(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString full = FromUtf8(kLabel10Reference);
  for (const ControlSpec& control : kForm1Controls) {
    if (control.role == ControlRole::kReferenceCaption &&
        metrics.horizontalAdvance(full) <= TwipsToPixels(control.width)) {
      return full;
    }
  }
  return FromUtf8(kLabel10ShortReference);
}

}  // namespace rimag::ui
