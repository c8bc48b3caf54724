// The output of a run in a format whose columns are typed, VOTable or FITS, over the writers of
// those formats. VOTable is written as it comes; FITS, which cfitsio writes into a file by
// ranges of rows, goes to a temporary file (in a folder of its own that only this user may
// enter) that is handed on whole at the end, so that it goes where every output goes (a file
// through its temporary file and rename, or standard output).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/column_types.h"
#include "tables/table_format.h"

namespace rimag::cli {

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
    std::function<bool(std::string_view)> sink);

}  // namespace rimag::cli
