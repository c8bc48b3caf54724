// The window's font: the platform's interface font at the largest size, not above its own,
// at which every caption and every text box fits the box of the window's layout.
#pragma once

#include <QFont>
#include <QString>

#include "ui/form1_layout.h"

class QFontMetrics;
class QStyle;

namespace rimag::ui {

// Whether `control`'s caption (or, for a text box, one line of text) fits its box in the font
// of `metrics`.
[[nodiscard]] bool ControlFits(const ControlSpec& control, const QFontMetrics& metrics,
                               const QStyle& style);

QFont FitFormFont(const QFont& base, const QStyle& style);

// Label10's second line in `font`: the full reference when it fits the label's width, otherwise
// the journal reference alone.
QString Label10SecondLine(const QFont& font);

}  // namespace rimag::ui
