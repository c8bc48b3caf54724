#include "web/page_layout.h"

#include <algorithm>
#include <map>
#include <set>

#include "ui/form1_layout.h"
#include "ui/twips.h"

namespace rimag::web {

namespace {

using ui::ControlKind;
using ui::ControlSpec;
using ui::kForm1Controls;
using ui::kForm1Lines;
using ui::TwipsToPixels;

std::string Pixels(int twips) {
  return std::to_string(TwipsToPixels(twips)) + "px";
}

// Where a control of the window goes in the narrow layout.
enum class Part {
  kButton,   // a push button: the row above the bands
  kHeading,  // a label above the first row of boxes: a column heading
  kCaption,  // a label left of the boxes: its band's caption
  kBox,      // a text box: its band's cell in its column
  kNote,     // a label right of the boxes (a formula text): the row beneath its band
};

// The window's columns of boxes (their left edges) and where the boxes end on the right.
struct BoxColumns {
  std::vector<int> lefts;
  int first_top = 0;
  int right = 0;
};

BoxColumns FindBoxColumns() {
  std::set<int> lefts;
  BoxColumns columns;
  columns.first_top = kForm1Controls.front().top;
  for (const ControlSpec& control : kForm1Controls) {
    if (control.kind != ControlKind::kTextBox) continue;
    lefts.insert(control.left);
    columns.first_top = std::min(columns.first_top, control.top);
    columns.right = std::max(columns.right, control.left + control.width);
  }
  columns.lefts.assign(lefts.begin(), lefts.end());
  return columns;
}

Part PartOf(const ControlSpec& control, const BoxColumns& columns) {
  if (control.kind == ControlKind::kPushButton) return Part::kButton;
  if (control.kind == ControlKind::kTextBox) return Part::kBox;
  if (control.top < columns.first_top) return Part::kHeading;
  if (control.left >= columns.right) return Part::kNote;
  return Part::kCaption;
}

// The grid column (from 1) of a control that starts at `left`: 1 for the captions, then one
// for each column of boxes.
int GridColumn(int left, const BoxColumns& columns) {
  int column = 1;
  for (const int box_left : columns.lefts) {
    if (left >= box_left) ++column;
  }
  return column;
}

// A cell of the grid: its row and its columns [first, last), from 1.
struct Cell {
  int row = 0;
  int first = 0;
  int last = 0;
};

struct NarrowLayout {
  int columns = 0;
  std::vector<Cell> controls;  // by index in kForm1Controls
  std::vector<int> rule_rows;  // by index in kForm1Lines
};

NarrowLayout Arrange() {
  const BoxColumns box_columns = FindBoxColumns();
  NarrowLayout layout;
  layout.columns = 1 + static_cast<int>(box_columns.lefts.size());
  layout.controls.resize(kForm1Controls.size());
  layout.rule_rows.resize(kForm1Lines.size());

  // The bands, by their top, and whether each holds boxes and formula texts.
  std::map<int, bool> band_has_boxes;
  std::set<int> bands_with_notes;
  int heading_top = box_columns.first_top;
  for (const ControlSpec& control : kForm1Controls) {
    const Part part = PartOf(control, box_columns);
    if (part == Part::kBox) band_has_boxes[control.top] = true;
    if (part == Part::kCaption) band_has_boxes.try_emplace(control.top, false);
    if (part == Part::kNote) bands_with_notes.insert(control.top);
    if (part == Part::kHeading) heading_top = std::min(heading_top, control.top);
  }

  // Rows from the top: the rules above the headings, the buttons, the headings, then each
  // band after the rules above it and before its formula row. Rules at one height share a row.
  int next_row = 1;
  std::map<int, int> rule_row_at;  // a rule's height -> its row
  const auto rules_above = [&](int limit) {
    std::set<int> heights;
    for (const ui::LineSpec& line : kForm1Lines) {
      if (line.y1 < limit && !rule_row_at.contains(line.y1)) heights.insert(line.y1);
    }
    for (const int height : heights) rule_row_at[height] = next_row++;
  };
  rules_above(heading_top);
  const int button_row = next_row++;
  const int heading_row = next_row++;
  std::map<int, int> band_row, note_row;
  for (const auto& [top, has_boxes] : band_has_boxes) {
    rules_above(top);
    band_row[top] = next_row++;
    if (bands_with_notes.contains(top)) note_row[top] = next_row++;
  }
  rules_above(ui::kClientHeightTwips + 1);

  int buttons = 0;
  for (const ControlSpec& control : kForm1Controls) {
    buttons += control.kind == ControlKind::kPushButton ? 1 : 0;
  }
  int button_index = 0;
  for (std::size_t i = 0; i < kForm1Controls.size(); ++i) {
    const ControlSpec& control = kForm1Controls[i];
    const int column = GridColumn(control.left, box_columns);
    Cell& cell = layout.controls[i];
    switch (PartOf(control, box_columns)) {
      case Part::kButton:  // the buttons share their row's width
        cell = {button_row, 1 + button_index * layout.columns / buttons,
                1 + (button_index + 1) * layout.columns / buttons};
        ++button_index;
        break;
      case Part::kHeading:
        cell = {heading_row, column, column + 1};
        break;
      case Part::kBox:
        cell = {band_row[control.top], column, column + 1};
        break;
      case Part::kCaption:  // a band of a caption alone takes the whole width
        cell = {band_row[control.top], column,
                band_has_boxes[control.top] ? column + 1 : layout.columns + 1};
        break;
      case Part::kNote:
        cell = {note_row[control.top], 2, layout.columns + 1};
        break;
    }
  }
  for (std::size_t i = 0; i < kForm1Lines.size(); ++i) {
    layout.rule_rows[i] = rule_row_at[kForm1Lines[i].y1];
  }
  return layout;
}

std::string CellStyle(const Cell& cell) {
  return "grid-row:" + std::to_string(cell.row) + ";grid-column:" + std::to_string(cell.first) +
         "/" + std::to_string(cell.last);
}

}  // namespace

int WideLayoutMinWidth() {
  return TwipsToPixels(ui::kClientWidthTwips) + 2 * kPageMarginPixels;
}

std::string NarrowMediaQuery() {
  // Below the width by a fraction of a pixel, so that a screen of exactly that width, fractional
  // widths under zoom included, keeps the window's layout.
  return "(max-width: " + std::to_string(WideLayoutMinWidth() - 1) + ".98px)";
}

std::string RuleId(std::size_t index) {
  return "Rule" + std::to_string(index + 1);
}

std::string WideLayoutStyle() {
  const std::string width = Pixels(ui::kClientWidthTwips);
  std::string css = "body{padding:" + std::to_string(kPageMarginPixels) +
                    "px}\nh1.caption{width:" + width + "}\n#Form1{width:" + width +
                    ";height:" + Pixels(ui::kClientHeightTwips) + "}\n";
  for (const ControlSpec& control : kForm1Controls) {
    css += "#" + std::string(control.name) + "{left:" + Pixels(control.left) +
           ";top:" + Pixels(control.top) + ";width:" + Pixels(control.width) +
           ";height:" + Pixels(control.height) + "}\n";
  }
  // Every rule of the window is horizontal, from x1 to x2.
  for (std::size_t i = 0; i < kForm1Lines.size(); ++i) {
    const ui::LineSpec& line = kForm1Lines[i];
    css += "#" + RuleId(i) + "{left:" + Pixels(line.x1) + ";top:" + Pixels(line.y1) +
           ";width:" + Pixels(line.x2 - line.x1) + "}\n";
  }
  return css;
}

std::string NarrowLayoutStyle() {
  const NarrowLayout layout = Arrange();
  std::string css = "#Form1{grid-template-columns:max-content repeat(" +
                    std::to_string(layout.columns - 1) + ",minmax(0,1fr))}\n";
  for (std::size_t i = 0; i < kForm1Controls.size(); ++i) {
    css += "#" + std::string(kForm1Controls[i].name) + "{" + CellStyle(layout.controls[i]) + "}\n";
  }
  for (std::size_t i = 0; i < kForm1Lines.size(); ++i) {
    css += "#" + RuleId(i) + "{grid-row:" + std::to_string(layout.rule_rows[i]) + "}\n";
  }
  return css;
}

std::vector<std::size_t> ReadingOrder() {
  const NarrowLayout layout = Arrange();
  std::vector<std::size_t> order(kForm1Controls.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Row by row, left to right: the narrow layout's order, which is the window's bands read
  // the same way.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Cell &left = layout.controls[a], &right = layout.controls[b];
    if (left.row != right.row) return left.row < right.row;
    return left.first < right.first;
  });
  return order;
}

}  // namespace rimag::web
