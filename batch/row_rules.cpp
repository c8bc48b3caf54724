/*
 * Judges a row by bit masks first and text second. The constructor turns the layout's stars into
 * masks of fields; Run tests the row's empty fields against them, has MissingInput word the fault
 * only when something lacks, then runs the calculation and weighs its failure against that fault.
 * Message text is thus built for bad rows only.
 */
#include "batch/row_rules.h"

#include "calc/calculate.h"
#include "calc/run_time_failure.h"

namespace rimag::cli {

namespace {

constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

// " -NaN " is trimmed to "-NaN", loses its sign and matches; a lone "+" leaves nothing after the
// sign and so counts as a value.
bool IsNoValueSlow(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return true;
  if (text.front() == '+' || text.front() == '-') text.remove_prefix(1);
  return text.size() == 3 && (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'a' &&
         (text[2] | 0x20) == 'n';
}

std::string RowWhere::Text() const {
  std::string text = "row " + std::to_string(row);
  if (line != 0) text += " (line " + std::to_string(line) + ")";
  return text;
}

std::string RowPlace(bool positions_are_rows, long position) {
  return (positions_are_rows ? "row " : "line ") + std::to_string(position);
}

RowRules::RowRules(const BatchLayout& layout, bool empty_as_initial)
    : empty_as_initial_(empty_as_initial) {
  for (std::size_t k = 0; k < layout.stars.size() && k < 2; ++k) {
    const StarInputs& star = layout.stars[k];
    if (InitialText(star.b).empty()) initially_empty_ |= 1U << star.b;
    v_ |= 1U << star.v;
    // With b as field 1 and b_minus_v as field 2, say, the mask is 2 | 4 = 6. A single star leaves
    // the second mask 0.
    colours_[k] = (1U << star.b) | (1U << star.b_minus_v);
  }
}

bool RowRules::MissingInput(const BatchLayout& layout, unsigned empty_fields, const RowWhere& where,
                            RowFault& fault) const {
  auto empty = [empty_fields](int field) { return (empty_fields & (1U << field)) != 0; };
  for (const StarInputs& star : layout.stars) {
    if (empty(star.v)) {
      fault = {where.Text() + ", column " + layout.ColumnName(star.v) + ": " +
                   std::string(star.v_name) + " is empty",
               "empty V", star.v};
      return true;
    }
    if (empty(star.b) && empty(star.b_minus_v)) {
      fault = {where.Text() + ": no colour: " + std::string(star.b_name) + " and " +
                   std::string(star.b_minus_v_name) + " are both empty",
               "no colour"};
      return true;
    }
  }
  return false;
}

bool RowRules::Run(const BatchLayout& layout, MemoryFieldStore& fields, unsigned empty_fields,
                   const RowWhere& where, RowFault& fault) const {
  // A missing V or colour is reported, unless a cell that is given fails first: the fault in
  // what the row holds is the one to mend.
  bool missing = false;
  if (!empty_as_initial_) {
    bool lacks = (empty_fields & v_) != 0;
    for (const unsigned colour : colours_) {
      // A mask of 0 must be passed over, since every row would match it.
      lacks = lacks || (colour != 0 && (empty_fields & colour) == colour);
    }
    missing = lacks && MissingInput(layout, empty_fields, where, fault);
  }
  try {
    if (layout.kind == CatalogueKind::kPair) {
      CalculateInMemory(fields);
    } else {
      StarPass(fields, kStar1);
    }
  } catch (const RunTimeFailure& failure) {
    // In the pair row 9,,x,9,, the second star has no colour, but x was given and fails, so its
    // message replaces the one already in fault. A failure in an empty or computed field leaves
    // that one standing.
    const bool given_input =
        layout.IsInput(failure.field()) && (empty_fields & (1U << failure.field())) == 0;
    if (!missing || given_input) {
      fault = {
          where.Text() + ", column " + layout.ColumnName(failure.field()) + ": " + failure.what(),
          KindName(failure.kind()), failure.field()};
      return false;
    }
  }
  // An empty input may compute without failing, yet the row stays bad.
  return !missing;
}

}  // namespace rimag::cli
