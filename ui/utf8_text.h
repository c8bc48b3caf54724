// UTF-8 texts of the calculation as the toolkit's strings.
#pragma once

#include <QString>
#include <string_view>

namespace rimag::ui {

inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace rimag::ui
