// How many terminal columns a UTF-8 text takes: East Asian wide and fullwidth characters (emoji
// among them) two, combining marks and zero-width characters none, every other character one.
#pragma once

#include <cstddef>
#include <string_view>

namespace rimag::cli {

std::size_t DisplayWidth(std::string_view text);

}  // namespace rimag::cli
