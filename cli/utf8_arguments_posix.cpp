#include "cli/utf8_arguments.h"

namespace rimag::cli {

// The bytes of the arguments are taken as they come: UTF-8 in the locales the program is run in.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace rimag::cli
