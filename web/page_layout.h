// The page's two layouts, both from the window's layout table: the window's own, each control
// at its place in CSS pixels, and a narrow one for phones and for text that the browser
// enlarges, a grid with a row for each band of the window (its caption, then the boxes of star
// 1, star 2 and the pair across), the buttons on a row above and each formula text on a row
// beneath its band. The same controls in both; only their places and sizes differ.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rimag::web {

// The page's margin around the window in its own layout, in CSS pixels.
inline constexpr int kPageMarginPixels = 16;

// The narrowest screen, in CSS pixels, that shows the window's own layout with its margins;
// below it the narrow layout is used.
int WideLayoutMinWidth();

// The media query that chooses the narrow layout: a screen narrower than WideLayoutMinWidth.
std::string NarrowMediaQuery();

// The window's layout as CSS: the form's size and every control's and rule's place, by id.
std::string WideLayoutStyle();

// The narrow layout's grid and every control's and rule's cell in it, by id.
std::string NarrowLayoutStyle();

// Indices into kForm1Controls in the order a reader meets them, the same in both layouts:
// the buttons, the column headings, then band by band its caption, its boxes from star 1 to
// the pair and its formula text.
std::vector<std::size_t> ReadingOrder();

// A rule's id: Rule1 to Rule6, in kForm1Lines' order.
std::string RuleId(std::size_t index);

}  // namespace rimag::web
