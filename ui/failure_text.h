// The texts of the failure message as UTF-8, without the toolkit: the window shows them in its
// message box, and the browser page in its dialog.
#pragma once

#include <string>
#include <string_view>

#include "calc/run_time_failure.h"

namespace rimag::ui {

// What failed, in Japanese and in English, the field where the calculation stopped, the text
// involved, and that the fields written before it keep their new values; lines end in "\n".
std::string FailureMessageText(const RunTimeFailure& failure);

// The first line of the message about any other failure that leaves a handler, before what the
// failure says.
inline constexpr std::string_view kOtherFailurePrefix = "実行時エラー\nRun-time failure: ";

}  // namespace rimag::ui
