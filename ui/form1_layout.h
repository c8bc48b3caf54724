// The main window as it is created: every control with its kind, caption or initial text,
// position and size in twips, in tab-index order, and the six line shapes.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace rimag::ui {

inline constexpr std::string_view kWindowCaption = "R等級、Ｉ等級計算";
inline constexpr int kClientWidthTwips = 5910;
inline constexpr int kClientHeightTwips = 5280;

enum class ControlKind { kTextBox, kLabel, kPushButton };

// What a control does beyond what its kind gives it.
enum class ControlRole {
  kOrdinary,          // a field's text box, or a label showing its caption as it is
  kCalculateButton,   // runs the calculation
  kHelpButton,        // shows the help message
  kReferenceCaption,  // the two-line caption citing the source of Ic (kLabel10Caption)
};

struct ControlSpec {
  std::string_view name;  // the control's object name; its role, not its name, says what it does
  ControlKind kind;
  int field;                 // a text box's field number (Text<field>); kNoField for the others
  std::string_view caption;  // the caption, or the initial text of a text box
  int left;
  int top;
  int width;
  int height;
  ControlRole role = ControlRole::kOrdinary;
};

// Label10's caption: two lines joined by a carriage return and a line feed. The second line
// cites the source of Ic = B - 2.36 (B-V).
inline constexpr std::string_view kLabel10FirstLine = "Ic = B - 2.36 * (B-V) ";
inline constexpr std::string_view kLabel10Reference =
    "Natali F., Natali G., Pompei E., Pedichini F., 1994, A&A 289, 756";
inline constexpr std::string_view kLabel10ShortReference = "1994, A&A 289, 756";

namespace detail {
inline constexpr auto kLabel10CaptionCharacters = [] {
  constexpr std::string_view kLineBreak = "\r\n";
  std::array<char, kLabel10FirstLine.size() + kLineBreak.size() + kLabel10Reference.size()> text{};
  auto end = std::copy(kLabel10FirstLine.begin(), kLabel10FirstLine.end(), text.begin());
  end = std::copy(kLineBreak.begin(), kLineBreak.end(), end);
  std::copy(kLabel10Reference.begin(), kLabel10Reference.end(), end);
  return text;
}();
}  // namespace detail

inline constexpr std::string_view kLabel10Caption(detail::kLabel10CaptionCharacters.data(),
                                                  detail::kLabel10CaptionCharacters.size());

// Indexed by tab index, 0 to 41.
extern const std::array<ControlSpec, 42> kForm1Controls;

// A rule from (x1, y1) to (x2, y2), in drawing order: Line1, the three of the Line3 group,
// Line4 and Line2.
struct LineSpec {
  int x1;
  int y1;
  int x2;
  int y2;
};

extern const std::array<LineSpec, 6> kForm1Lines;

}  // namespace rimag::ui
