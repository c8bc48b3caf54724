// The formats a catalogue may come in, and how each is recognised: from the first bytes, else
// from the file's name, else CSV.
#pragma once

#include <optional>
#include <string_view>

namespace rimag::cli {

enum class TableFormat { kCsv, kTsv, kEcsv, kVotable, kFits };

// "csv", "tsv", "ecsv", "votable", "fits"; nullopt for another name.
[[nodiscard]] std::optional<TableFormat> TableFormatNamed(std::string_view name);
std::string_view TableFormatName(TableFormat format);

// The bytes a format is told by: enough to start with, whatever the chunking.
inline constexpr std::size_t kFormatHeadBytes = 64;

// Whether the bytes are gzip's: its magic number.
[[nodiscard]] bool IsGzip(std::string_view head);

// The format of a table whose first bytes (after any gzip) are `head`: FITS' "SIMPLE  =",
// an XML declaration or a VOTABLE element, "# %ECSV"; else the format the file's name ends in
// (.gz taken off first: .csv, .tsv or .tab, .ecsv, .vot, .votable or .xml, .fits, .fit or
// .fts); else CSV.
[[nodiscard]] TableFormat DetectTableFormat(std::string_view head, std::string_view file_name);

// The format a file's name ends in, as above but without taking off .gz (the outputs are not
// compressed); nullopt for any other ending.
std::optional<TableFormat> TableFormatOfName(std::string_view file_name);

}  // namespace rimag::cli
