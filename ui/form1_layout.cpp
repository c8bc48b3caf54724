#include "ui/form1_layout.h"

namespace rimag::ui {

namespace {
constexpr ControlKind kText = ControlKind::kTextBox;
constexpr ControlKind kLabel = ControlKind::kLabel;
constexpr ControlKind kButton = ControlKind::kPushButton;
}  // namespace

// clang-format off
const std::array<ControlSpec, 42> kForm1Controls{{
    {"Text1", kText, "0", 840, 480, 975, 270},
    {"Text2", kText, "", 840, 840, 975, 270},
    {"Text3", kText, "0", 840, 1200, 975, 270},
    {"Label1", kLabel, "V =", 240, 480, 375, 255},
    {"Label2", kLabel, "B =", 240, 840, 375, 255},
    {"Label3", kLabel, "B-V =", 240, 1200, 615, 255},
    {"Command1", kButton, "計算", 4560, 480, 1095, 375},
    {"Label4", kLabel, "R =", 240, 1920, 375, 255},
    {"Label5", kLabel, "I =", 240, 2280, 375, 255},
    {"Text4", kText, "", 840, 1920, 975, 270},
    {"Text5", kText, "", 840, 2280, 975, 270},
    {"Command2", kButton, "Help", 4560, 960, 1095, 375},
    {"Label6", kLabel, "Star 1", 1080, 240, 615, 255},
    {"Label7", kLabel, "Star 2", 2280, 240, 615, 255},
    {"Text6", kText, "0", 2040, 480, 975, 270},
    {"Text7", kText, "", 2040, 840, 975, 270},
    {"Text8", kText, "0", 2040, 1200, 975, 270},
    {"Text9", kText, "", 2040, 1920, 975, 270},
    {"Text10", kText, "", 2040, 2280, 975, 270},
    {"Text11", kText, "", 3360, 480, 975, 270},
    {"Text12", kText, "", 3360, 840, 975, 270},
    {"Text13", kText, "", 3360, 1920, 975, 270},
    {"Text14", kText, "", 3360, 2280, 975, 270},
    {"Label8", kLabel, "合成等級", 3480, 240, 735, 255},
    {"Label9", kLabel, "Ic =", 240, 4440, 495, 255},
    {"Text15", kText, "", 840, 4440, 1095, 270},
    {"Text16", kText, "", 2040, 4440, 1095, 270},
    {"Label10", kLabel, kLabel10Caption, 240, 4800, 5295, 375},
    {"Label11", kLabel, "Ic =", 240, 3360, 615, 255},
    {"Text17", kText, "", 840, 3360, 975, 270},
    {"Text18", kText, "", 2040, 3360, 975, 270},
    {"Text19", kText, "", 3360, 3360, 975, 270},
    {"Label12", kLabel, "B-V=V-Ic", 4560, 3360, 1095, 255},
    {"Label13", kLabel, "Rc =", 240, 3000, 495, 255},
    {"Text20", kText, "", 840, 3000, 975, 270},
    {"Text21", kText, "", 2040, 3000, 975, 270},
    {"Text22", kText, "", 3360, 3000, 975, 270},
    {"Label14", kLabel, "R=V-0.5(B-V)", 4560, 3000, 1215, 255},
    {"Label15", kLabel, "U =", 240, 3960, 495, 255},
    {"Text23", kText, "", 840, 3960, 1095, 270},
    {"Text24", kText, "", 2040, 3960, 1095, 270},
    {"Text25", kText, "", 3360, 3960, 975, 270},
}};

const std::array<LineSpec, 6> kForm1Lines{{
    {"Line1", 0, 120, 1680, 5760, 1680},
    {"Line3", 0, 120, 2760, 5760, 2760},
    // Line3(1) and Line3(2) lie on each other at the window's top edge: the window has always
    // had these two rules there, and they are kept so that it looks as it always has.
    {"Line3", 1, 0, 0, 5640, 0},
    {"Line3", 2, 0, 0, 5640, 0},
    {"Line4", 0, 120, 3840, 5760, 3840},
    {"Line2", 0, 120, 4320, 5760, 4320},
}};
// clang-format on

}  // namespace rimag::ui
