// The program's arguments as UTF-8 text, on every system.
#pragma once

#include <string>
#include <vector>

namespace rimag::cli {

// The arguments main was given, program name first, each as UTF-8.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace rimag::cli
