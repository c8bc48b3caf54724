/*
 * Holds the window's geometry and initial texts as constant data, which the font fitting also
 * reads to measure each caption against its box. A row's position is its tab index, so moving a
 * row changes the keyboard order. Text boxes stand in columns by left edge: 840 for star 1, 2040
 * for star 2 and 3360 for the combined values, with one quantity per height. The array sizes are
 * fixed: a surplus row fails to compile, but a missing one leaves a zero-filled entry at the end,
 * which would read as a text box.
 */
#include "ui/form1_layout.h"

#include "calc/field_map.h"

namespace rimag::ui {

namespace {
constexpr ControlKind kText = ControlKind::kTextBox;
constexpr ControlKind kLabel = ControlKind::kLabel;
constexpr ControlKind kButton = ControlKind::kPushButton;
// Roles go last in a row because the member has a default: a row that stops at its height is
// kOrdinary.
constexpr ControlRole kCalculate = ControlRole::kCalculateButton;
constexpr ControlRole kHelp = ControlRole::kHelpButton;
// The font fitting finds the two-line caption by this role, not by its name, and then requires two
// lines of text to fit the row's height.
constexpr ControlRole kReference = ControlRole::kReferenceCaption;
}  // namespace

// clang-format off
const std::array<ControlSpec, 42> kForm1Controls{{
    {"Text1", kText, kStar1.v, "0", 840, 480, 975, 270},
    {"Text2", kText, kStar1.b, "", 840, 840, 975, 270},
    {"Text3", kText, kStar1.b_minus_v, "0", 840, 1200, 975, 270},
    {"Label1", kLabel, kNoField, "V =", 240, 480, 375, 255},
    {"Label2", kLabel, kNoField, "B =", 240, 840, 375, 255},
    {"Label3", kLabel, kNoField, "B-V =", 240, 1200, 615, 255},
    {"Command1", kButton, kNoField, "計算", 4560, 480, 1095, 375, kCalculate},
    {"Label4", kLabel, kNoField, "R =", 240, 1920, 375, 255},
    {"Label5", kLabel, kNoField, "I =", 240, 2280, 375, 255},
    {"Text4", kText, kStar1.r, "", 840, 1920, 975, 270},
    {"Text5", kText, kStar1.i, "", 840, 2280, 975, 270},
    {"Command2", kButton, kNoField, "Help", 4560, 960, 1095, 375, kHelp},
    {"Label6", kLabel, kNoField, "Star 1", 1080, 240, 615, 255},
    {"Label7", kLabel, kNoField, "Star 2", 2280, 240, 615, 255},
    {"Text6", kText, kStar2.v, "0", 2040, 480, 975, 270},
    {"Text7", kText, kStar2.b, "", 2040, 840, 975, 270},
    {"Text8", kText, kStar2.b_minus_v, "0", 2040, 1200, 975, 270},
    {"Text9", kText, kStar2.r, "", 2040, 1920, 975, 270},
    {"Text10", kText, kStar2.i, "", 2040, 2280, 975, 270},
    {"Text11", kText, kCombined.v, "", 3360, 480, 975, 270},
    {"Text12", kText, kCombined.b, "", 3360, 840, 975, 270},
    {"Text13", kText, kCombined.r, "", 3360, 1920, 975, 270},
    {"Text14", kText, kCombined.i, "", 3360, 2280, 975, 270},
    {"Label8", kLabel, kNoField, "合成等級", 3480, 240, 735, 255},
    {"Label9", kLabel, kNoField, "Ic =", 240, 4440, 495, 255},
    {"Text15", kText, kStar1.ic236, "", 840, 4440, 1095, 270},
    {"Text16", kText, kStar2.ic236, "", 2040, 4440, 1095, 270},
    {"Label10", kLabel, kNoField, kLabel10Caption, 240, 4800, 5295, 375, kReference},
    {"Label11", kLabel, kNoField, "Ic =", 240, 3360, 615, 255},
    {"Text17", kText, kStar1.ic_vi, "", 840, 3360, 975, 270},
    {"Text18", kText, kStar2.ic_vi, "", 2040, 3360, 975, 270},
    {"Text19", kText, kCombined.ic_vi, "", 3360, 3360, 975, 270},
    {"Label12", kLabel, kNoField, "B-V=V-Ic", 4560, 3360, 1095, 255},
    {"Label13", kLabel, kNoField, "Rc =", 240, 3000, 495, 255},
    {"Text20", kText, kStar1.rc, "", 840, 3000, 975, 270},
    {"Text21", kText, kStar2.rc, "", 2040, 3000, 975, 270},
    {"Text22", kText, kCombined.rc, "", 3360, 3000, 975, 270},
    {"Label14", kLabel, kNoField, "R=V-0.5(B-V)", 4560, 3000, 1215, 255},
    {"Label15", kLabel, kNoField, "U =", 240, 3960, 495, 255},
    {"Text23", kText, kStar1.u, "", 840, 3960, 1095, 270},
    {"Text24", kText, kStar2.u, "", 2040, 3960, 1095, 270},
    {"Text25", kText, kCombined.u, "", 3360, 3960, 975, 270},
}};

// Each rule below the top edge runs through a gap between rows, so moving a row means checking the
// rule beside it. For example, the B-V boxes end at 1200 + 270 = 1470 and the R boxes start at
// 1920, with the rule at 1680 between them.
const std::array<LineSpec, 6> kForm1Lines{{
    {120, 1680, 5760, 1680},  // Line1
    {120, 2760, 5760, 2760},  // Line3(0)
    // Line3(1) and Line3(2) lie on each other along the window's top edge, from its left edge
    // to x = 5640: one thin rule where two are drawn.
    {0, 0, 5640, 0},          // Line3(1)
    {0, 0, 5640, 0},          // Line3(2)
    {120, 3840, 5760, 3840},  // Line4
    {120, 4320, 5760, 4320},  // Line2
}};
// clang-format on

}  // namespace rimag::ui
