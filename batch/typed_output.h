// The output of a run in a format whose columns are typed, VOTable or FITS, over the writers of
// those formats. VOTable is written as it comes. FITS, which cfitsio writes into a file by ranges
// of rows and whose header it patches at the end (NAXIS2), is written in place when the output
// is a file of rimag's own that can be rewound (the temporary file of -o, which takes the
// output's name only once complete); otherwise (standard output, a pipe) it goes to a temporary
// file, in a folder of its own that only this user may enter, that is handed on whole at the
// end.
//
// A FITS text column is as wide as its input declares (DeclaredTextWidth), or as its longest
// cell in the first rows (at most kFitsSizingRows of them, or kFitsSizingBytes of their text),
// which are held until then; a longer cell later widens the column (fits_writer.h).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/column_types.h"
#include "tables/table_format.h"

namespace rimag::cli {

// The first rows held to size a FITS table's text columns: this many rows at most, and at most
// this many bytes of their text.
inline constexpr std::size_t kFitsSizingRows = 10000;
inline constexpr std::size_t kFitsSizingBytes = std::size_t{16} << 20;

// Where a typed output may go beyond its sink.
struct TypedOutputPlace {
  // An empty file open for reading and writing that is the output (the temporary file of -o):
  // a FITS table is written into it in place, and nothing goes to the sink. -1 when there is
  // none.
  int file = -1;
  // Told how far the final phase of a FITS output has gone (its table copied to the sink, from 0
  // to 1), that a progress line may show it; may be empty.
  std::function<void(double fraction)> on_final_progress = {};
};

class TypedOutput {
 public:
  virtual ~TypedOutput() = default;
  // False with `error` when the output cannot be made.
  [[nodiscard]] virtual bool Begin(std::string& error) = 0;
  [[nodiscard]] virtual bool Row(const std::vector<TableCell>& cells, std::string& error) = 0;
  // Ends the table; a FITS file is handed on to the sink here.
  [[nodiscard]] virtual bool End(std::string& error) = 0;
};

// `sink` takes the output's bytes, false when they cannot be written (it has said why).
// `format` is kVotable or kFits; `shown_output` is how messages name the output.
[[nodiscard]] std::unique_ptr<TypedOutput> MakeTypedOutput(
    TableFormat format, std::vector<OutputColumn> columns, const std::string& shown_output,
    std::function<bool(std::string_view)> sink, TypedOutputPlace place = {});

}  // namespace rimag::cli
