// Which columns of a catalogue are inputs, which result columns are added, and what each field
// is called in messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/table_source.h"

namespace rimag::cli {

enum class CatalogueKind {
  kSingleStar,  // columns V, B, B-V (also BV): only the star pass runs
  kPair,        // columns V1, B1, B-V1, V2, B2, B-V2 (B-V also as BV): the whole calculation
};

struct InputColumn {
  int field;           // a star's V, B or B-V
  std::size_t column;  // its place in the header
};

struct ResultColumn {
  std::string name;  // with the prefix of --results-prefix
  int field;
  std::string_view ucd;  // what the value is, for formats that say so
};

// One star's inputs as messages name them: "V", "B", "B-V" or "V1", "B1", "B-V1" ...
struct StarInputs {
  int v;
  int b;
  int b_minus_v;
  std::string_view v_name;
  std::string_view b_name;
  std::string_view b_minus_v_name;
};

struct BatchLayout {
  CatalogueKind kind;
  std::vector<TableColumn> columns;  // as read, every column
  std::vector<std::string> header;   // the columns' names
  std::vector<InputColumn> inputs;
  std::vector<ResultColumn> results;
  std::vector<StarInputs> stars;  // one for single stars, two for pairs
  bool error_column = false;
  std::string error_column_name = "error";  // with the prefix of --results-prefix

  // The column named in a message about `field`: its input column's header, or its result
  // column, or "Text<n>"; escaped as every text in a message is.
  std::string ColumnName(int field) const;

  // The header of input column `column` (0-based), escaped for a message.
  std::string ShownHeader(std::size_t column) const;

  // Whether `field` is read from a column.
  [[nodiscard]] bool IsInput(int field) const;
};

// A column given by hand for a field: --column V=Vmag_best. An empty column, or "none", says
// that the catalogue has no column for the field (--column B=none).
struct ColumnMapping {
  std::string field;   // V, B, B-V (or BV); V1, B1, B-V1, V2, B2, B-V2
  std::string column;  // the column's name
};

// What the command line adds to the columns' own rules.
struct LayoutChoices {
  // --empty-as-initial: a star with neither a B nor a B-V column is computed with B-V's
  // initial text, not refused.
  bool empty_as_initial = false;
  std::string results_prefix;  // --results-prefix: before every added column's name
};

// Finds the input columns: those mapped by hand first, then by name, then, for a single star's
// fields that no name gives, by UCD. Names: V, Vmag; B, Bmag; B-V, BV, B_V, (B-V), B−V (U+2212);
// for pairs the same with 1 or 2 after them, also after _ or - (Vmag_1, (B-V)1, BV_2); blanks
// ignored, case ignored but for the single letters V and B, which match with their case. A
// column whose unit (other than mag) or UCD (a position, an angle, a flux, an error, a time)
// says it holds something else is never taken by name nor by UCD: a warning names it and why.
// Fails, with a message, when the header has neither V nor V1 or both, when a pair header has
// no V2, when two columns give the same input, when a mapping names no field or no column, when
// a result column's name is taken by an input column, or when a star has neither a B nor a B-V
// column (every B-V would be 0) unless a mapping says so (--column B-V=none) or
// `choices.empty_as_initial`. A missing B with a B-V, or B-V with a B, is no failure: the
// calculation completes it.
struct LayoutOrError {
  std::optional<BatchLayout> layout;
  std::string error;
  std::vector<std::string> warnings;
  bool no_v_column = false;  // refused for want of a V column: the header may be misread
};
// `not_a_number`, when the reader knows it, says for each column why its cells are not one
// number each ("" when they are): such a column cannot be an input.
[[nodiscard]] LayoutOrError PlanBatchLayout(const std::vector<TableColumn>& columns,
                                            const std::vector<ColumnMapping>& mappings,
                                            bool with_error_column,
                                            const std::vector<std::string>& not_a_number = {},
                                            const LayoutChoices& choices = {});

// The result columns of each kind, in order, for help texts.
std::vector<std::string_view> ResultColumnNames(CatalogueKind kind);

}  // namespace rimag::cli
