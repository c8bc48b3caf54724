// A column's type as each output format writes it. An input column keeps its own type where
// the output format is its own (FITS to FITS, VOTable to VOTable: every keyword or attribute as
// read); otherwise its values' type, found from the format it came from, is written in the
// output format's terms. Text columns (all of CSV's and TSV's) stay text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tables/fits_column_info.h"
#include "tables/fits_writer.h"
#include "tables/table_format.h"
#include "tables/table_source.h"
#include "tables/votable_writer.h"

namespace rimag::cli {

// What the reader knew of a column beyond its TableColumn.
struct ColumnOrigin {
  TableFormat format = TableFormat::kCsv;
  std::string not_a_number;    // why its cells are not one number each, "" when they are
  FitsColumnInfo fits;         // from FITS: TSCALn, TZEROn, TNULLn
  VotableOutputField votable;  // from VOTable: the FIELD as read, attributes and elements
  // From VOTable: its version and the elements around the table, shared by its columns.
  std::shared_ptr<const VotableDocument> votable_document;
};

// A column of the output: an input column, or a result or the error column, which have no
// origin of their own.
struct OutputColumn {
  TableColumn column;
  ColumnOrigin origin;
  bool is_result = false;  // a magnitude or colour worked out here: float64, unit mag, a UCD
  bool is_error = false;   // the message of a bad row marked
  // The most bytes a text cell of it can hold, as the run knows it (the error column's longest
  // message); 0 when unknown.
  std::size_t text_width = 0;
};

enum class ValueType { kText, kLogical, kUint8, kInt16, kInt32, kInt64, kFloat32, kFloat64 };

ValueType TypeOf(const OutputColumn& column);

// "string", "bool", "uint8", "int16", "int32", "int64", "float32", "float64".
std::string EcsvDatatype(ValueType type);

// A logical cell as ECSV writes it and astropy reads it: "True" or "False" for the T and F of
// VOTable and FITS (any case, also 1 and 0, true and false); anything else (VOTable's "?", a
// blank) is "", a null.
std::string_view EcsvLogicalText(std::string_view text);

// The width a text column declares in its input, in bytes, or 0 when it declares none: VizieR's
// TSV format "(A12)" (TableColumn::text_width), a VOTable FIELD's char arraysize ("12", "12*";
// three bytes a character for unicodeChar), OutputColumn::text_width. (A FITS column keeps its
// own TFORM; ECSV and CSV declare none.)
std::size_t DeclaredTextWidth(const OutputColumn& column);

VotableOutputField VotableField(const OutputColumn& column);
// A text column of FITS, which has no text of any length, is the wider of its declared width
// and `longest_seen` (the longest of its cells in the first rows), at least 1 byte: "12A". A
// longer cell later widens it (fits_writer.h).
FitsOutputColumn FitsColumn(const OutputColumn& column, std::size_t longest_seen = 0);

// The header of an ECSV table with a comma delimiter, "# %ECSV 1.0" to the line of names, in
// `text`; false with `error` naming the column when a name, unit or UCD is not UTF-8.
[[nodiscard]] bool EcsvHeaderText(const std::vector<OutputColumn>& columns, std::string& text,
                                  std::string& error);

}  // namespace rimag::cli
