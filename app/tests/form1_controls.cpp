// Writes the window's layout table to the file named by its argument, one control a line:
// its name, then its left, top, width and height in twips. The test of the real rimag.exe
// under Wine clicks the boxes and buttons where this file puts them, so it follows the table
// however the table is written.
#include <cstdio>
#include <fstream>

#include "ui/form1_layout.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: form1_controls OUTPUT_FILE\n", stderr);
    return 2;
  }
  // Binary: the same bytes, with LF line ends, from the Windows build as from this one.
  std::ofstream out(argv[1], std::ios::binary);
  for (const rimag::ui::ControlSpec& control : rimag::ui::kForm1Controls) {
    out << control.name << ' ' << control.left << ' ' << control.top << ' ' << control.width << ' '
        << control.height << '\n';
  }
  out.close();
  if (!out) {
    std::fprintf(stderr, "form1_controls: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
