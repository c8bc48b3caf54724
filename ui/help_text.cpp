/*
 * Joins the help message from fixed UTF-8 pieces.
 */
#include "ui/help_text.h"

namespace rimag::ui {

std::string HelpMessageText() {
  const std::string separator(1, '\r');
  // Starts from a std::string because two literals cannot be added.
  return std::string("V等級とB等級かB-Vを入力したのち、計算ボタンを押して下さい") + separator +
         separator + "R = V - ( 0.508 x (B-V) + 0.040 )" + separator +
         "I = V - ( 0.9912 x (B-V) + 0.051 )";
}

}  // namespace rimag::ui
