// Which columns of a catalogue are inputs, which result columns are added, and what each field
// is called in messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  std::string_view name;
  int field;
};

struct BatchLayout {
  CatalogueKind kind;
  std::vector<std::string> header;  // as read, every cell
  std::vector<InputColumn> inputs;
  std::vector<ResultColumn> results;
  bool error_column = false;

  // The column named in a message about `field`: its input column's header, or its result
  // column, or "Text<n>"; escaped as every text in a message is.
  std::string ColumnName(int field) const;

  // The header of input column `column` (0-based), escaped for a message.
  std::string ShownHeader(std::size_t column) const;
};

// Finds the input columns by name (case-insensitive, blanks ignored). Fails, with a message,
// when the header has neither V nor V1 or both, when a pair header has no V2, when two columns
// give the same input, or when a result column's name is taken by an input column. A missing B
// or B-V column is no failure (the field keeps its initial text) but gives a warning each.
struct LayoutOrError {
  std::optional<BatchLayout> layout;
  std::string error;
  std::vector<std::string> warnings;
};
LayoutOrError PlanBatchLayout(const std::vector<std::string>& header, bool with_error_column);

// The result columns of each kind, in order, for help texts.
std::vector<std::string_view> ResultColumnNames(CatalogueKind kind);

}  // namespace rimag::cli
