// The program's icon as PNG files for the browser page: the page's own icon and the installed
// app's icons on a phone's home screen, drawn from the window's pixel table.
#pragma once

#include <string>

namespace rimag::web {

// The icon as a PNG of 32 * `scale` pixels a side, each of the window's pixels a square of
// `scale` * `scale`, transparent where the window's icon is (RGBA, 8 bits a channel).
std::string IconPng(int scale);

}  // namespace rimag::web
