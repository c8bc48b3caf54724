// The catalogue run's rules for one row, shared by every front end that runs rows (rimag-cli
// batch, the Python module): which cells have no value, when a row lacks its V or its colour,
// and the message and kind of a bad row.
#pragma once

#include <string>
#include <string_view>

#include "batch/batch_layout.h"
#include "calc/field_map.h"
#include "calc/field_store.h"

namespace rimag::cli {

// No value: an empty or blank cell, or NaN (in any case, with a sign or not), as text formats
// write a float's missing value.
bool IsNoValueSlow(std::string_view text);

// Most cells start with a digit, and so have a value: told without a call.
inline bool IsNoValue(std::string_view text) {
  return text.empty() ||
         (static_cast<unsigned char>(text.front() - '0') > 9 && IsNoValueSlow(text));
}

// How messages name where a row stands: "row 5" (binary tables, the first data row being 1) or
// "line 7" (text formats).
std::string RowPlace(bool positions_are_rows, long position);

// Where a row stands, as a bad row's message names it: "row 4" (where only rows are numbered:
// binary tables, the first data row being 1) or "row 4 (line 5)" (a text format's row and the
// line it starts on). Kept as numbers, and written only when a message is made.
struct RowWhere {
  long row = 0;
  long line = 0;  // 0 where only rows are numbered
  std::string Text() const;
};

// Why a row is bad: the message (with its place), the kind by which unlisted rows are counted,
// and the field it is about (kNoField for a row that is bad as a whole).
struct RowFault {
  std::string message;
  std::string_view kind;
  int field = kNoField;
};

class RowRules {
 public:
  RowRules() = default;
  RowRules(const BatchLayout& layout, bool empty_as_initial);

  // The fields that have no value before any cell is read: a B whose column is missing (its
  // initial text is empty), by bit (1 << field).
  unsigned initially_empty() const { return initially_empty_; }

  // Runs the calculation over `fields`, into which the caller has set the row's inputs (the
  // empty text for a cell without a value), `empty_fields` (from initially_empty()) telling
  // which have none; `where` names the row in messages. False, with `fault`, when the row is
  // bad: a given cell that fails first, then a missing V or colour (unless empty_as_initial),
  // then a failure of the calculation. `layout` is the one the rules were made from.
  bool Run(const BatchLayout& layout, MemoryFieldStore& fields, unsigned empty_fields,
           const RowWhere& where, RowFault& fault) const;

 private:
  bool MissingInput(const BatchLayout& layout, unsigned empty_fields, const RowWhere& where,
                    RowFault& fault) const;

  bool empty_as_initial_ = false;
  unsigned initially_empty_ = 0;
  // A row lacks a star's V when it has no value in a field of `v_`, its colour when it has none
  // in both fields of one of `colours_` (a star each).
  unsigned v_ = 0;
  unsigned colours_[2] = {0, 0};
};

}  // namespace rimag::cli
