// The window's font fitting: the size it picks is the largest at which every control fits, the
// same as a search that tests the controls in tab-index order, whatever the base font.
#include "ui/form_font.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <set>

#include "ui/form1_layout.h"

namespace rimag::ui {
namespace {

// The plain search: from the base size down, the first size at which every control, in
// tab-index order, fits its box (or the smallest size tried).
int FittedSizeInTabOrder(const QFont& base, const QStyle& style) {
  QFont font = base;
  int pixel_size = QFontInfo(base).pixelSize();
  for (; pixel_size > 7; --pixel_size) {
    font.setPixelSize(pixel_size);
    const QFontMetrics metrics(font);
    if (std::all_of(kForm1Controls.begin(), kForm1Controls.end(), [&](const ControlSpec& control) {
          return ControlFits(control, metrics, style);
        })) {
      break;
    }
  }
  return pixel_size;
}

TEST(FormFont, PicksTheSizeTheTabOrderSearchPicksForEveryBaseFont) {
  const QStyle& style = *QApplication::style();
  std::set<int> fitted_sizes;
  int shrunk = 0;
  for (const char* family : {"DejaVu Sans", "Noto Sans CJK JP", "Liberation Sans",
                             "Liberation Serif", "DejaVu Sans Mono", "Droid Sans Fallback"}) {
    for (const int point_size : {5, 6, 7, 8, 9, 10, 11, 12, 14, 18}) {
      for (const auto hinting :
           {QFont::PreferDefaultHinting, QFont::PreferNoHinting, QFont::PreferFullHinting}) {
        // Widened fonts, where captions other than Label10's are the first not to fit.
        for (const int stretch : {100, 250, 400}) {
          QFont base(QString::fromUtf8(family), point_size);
          base.setHintingPreference(hinting);
          base.setStretch(stretch);
          SCOPED_TRACE(testing::Message() << family << ' ' << point_size << " pt, hinting "
                                          << static_cast<int>(hinting) << ", stretch " << stretch);
          const QFont fitted = FitFormFont(base, style);
          EXPECT_EQ(fitted.pixelSize(), FittedSizeInTabOrder(base, style));
          EXPECT_EQ(fitted.family(), base.family());
          EXPECT_EQ(fitted.hintingPreference(), base.hintingPreference());
          fitted_sizes.insert(fitted.pixelSize());
          if (fitted.pixelSize() < QFontInfo(base).pixelSize()) ++shrunk;
        }
      }
    }
  }
  // The table reaches many sizes, and many that the fitting had to shrink. Offscreen on Windows
  // the boxes hold no more than 8 px text, so every base font above it ends at 7 or 8 px.
#ifdef _WIN32
  constexpr std::size_t kSizesReached = 2;
#else
  constexpr std::size_t kSizesReached = 4;
#endif
  EXPECT_GE(fitted_sizes.size(), kSizesReached) << testing::PrintToString(fitted_sizes);
  EXPECT_GE(shrunk, 100);
}

}  // namespace
}  // namespace rimag::ui
