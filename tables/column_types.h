// A column's type as each output format writes it. An input column keeps its own type where
// the output format is its own (FITS to FITS, VOTable to VOTable: every keyword or attribute as
// read); otherwise its values' type, found from the format it came from, is written in the
// output format's terms. Text columns (all of CSV's and TSV's) stay text.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tables/fits_reader.h"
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
};

enum class ValueType { kText, kLogical, kUint8, kInt16, kInt32, kInt64, kFloat32, kFloat64 };

ValueType TypeOf(const OutputColumn& column);

// "string", "bool", "uint8", "int16", "int32", "int64", "float32", "float64".
std::string EcsvDatatype(ValueType type);

// A logical cell as ECSV writes it and astropy reads it: "True" or "False" for the T and F of
// VOTable and FITS (any case, also 1 and 0, true and false); anything else (VOTable's "?", a
// blank) is "", a null.
std::string_view EcsvLogicalText(std::string_view text);

// The width of a text column in FITS, which has no text of any length: a longer cell ends the
// output with a message naming it.
inline constexpr int kFitsTextWidth = 64;
inline constexpr int kFitsErrorWidth = 256;

VotableOutputField VotableField(const OutputColumn& column);
FitsOutputColumn FitsColumn(const OutputColumn& column);

// The header of an ECSV table with a comma delimiter, "# %ECSV 1.0" to the line of names, in
// `text`; false with `error` naming the column when a name, unit or UCD is not UTF-8.
[[nodiscard]] bool EcsvHeaderText(const std::vector<OutputColumn>& columns, std::string& text,
                                  std::string& error);

}  // namespace rimag::cli
