// How many terminal columns a UTF-8 text takes: East Asian wide and fullwidth characters two.
#pragma once

#include <cstddef>
#include <string_view>

namespace rimag::cli {

std::size_t DisplayWidth(std::string_view text);

}  // namespace rimag::cli
