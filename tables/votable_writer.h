// Writes a VOTable in its TABLEDATA serialisation, streaming, from text cells
// (table_source.h).
//
// Each FIELD is written with the attributes given, in their order: those a VOTable input FIELD
// had (VotableFieldInfo::attributes) are kept as they were, with its DESCRIPTION, VALUES null
// and LINKs, and FieldFromColumn makes them for any other column. A ref to an ID that the
// document does not hold (a COOSYS or GROUP of the input, which are not written) is left out,
// so that no reference dangles. A null cell is an empty TD (VOTable 1.3's null for every datatype),
// so no VALUES element is written. Text is escaped for XML: & < > and, in attributes, quotes, tabs
// and line ends; a CR in a cell is written as &#13; so that it reads back. What XML 1.0 cannot hold
// (control characters other than tab, LF and CR; bytes that are not UTF-8) is written as
// U+FFFD, the replacement character.
//
// Memory: the bytes not yet handed to the sink, at most about kVotableWriterBuffer plus a row.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/table_source.h"

namespace rimag::cli {

inline constexpr std::size_t kVotableWriterBuffer = 64 * 1024;

using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

struct VotableOutputField {
  XmlAttributes attributes;  // written in this order
  // The FIELD's elements, as an input FIELD had them: DESCRIPTION, VALUES null and LINKs.
  std::string description = {};
  std::string null = {};
  std::vector<XmlAttributes> links = {};
};

// name, datatype, unit and ucd (those that are not empty); a column without a datatype is
// datatype="char" arraysize="*". A result column is {name, "mag", ucd, "double"}.
VotableOutputField FieldFromColumn(const TableColumn& column);

class VotableWriter {
 public:
  using Sink = std::function<void(std::string_view bytes)>;

  // Writes the document's head and the FIELDs.
  VotableWriter(Sink sink, std::vector<VotableOutputField> fields);

  // One row, of as many cells as there are FIELDs (missing ones are written empty).
  void WriteRow(const std::vector<TableCell>& cells);
  // Closes the document and hands on what is left.
  void Finish();

 private:
  void Flush();

  Sink sink_;
  std::size_t field_count_ = 0;
  std::string buffer_;
};

}  // namespace rimag::cli
