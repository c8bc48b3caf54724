#include "app/display_platform.h"

namespace rimag::app {

bool DisplayIsNamedByEnvironment() {
  return true;
}

}  // namespace rimag::app
