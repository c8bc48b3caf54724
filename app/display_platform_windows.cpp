#include "app/display_platform.h"

namespace rimag::app {

// Under Wine, too, the Linux DISPLAY is Wine's business, not the program's.
bool DisplayIsNamedByEnvironment() {
  return false;
}

std::optional<std::string> NamedDisplayFailure() {
  return std::nullopt;
}

}  // namespace rimag::app
