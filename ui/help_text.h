// The Help button's message and title as UTF-8, without the toolkit: the window shows them, and
// the browser page is generated from them.
#pragma once

#include <string>
#include <string_view>

namespace rimag::ui {

inline constexpr std::string_view kHelpTitleText = "Ｒ，Ｉ等級計算";

// The instruction and the R and I relations: three texts and three separators, each a single
// carriage return (instruction, CR, CR, R relation, CR, I relation), 101 characters, no line
// feed.
std::string HelpMessageText();

}  // namespace rimag::ui
