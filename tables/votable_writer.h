// Writes a VOTable in its TABLEDATA serialisation, streaming, from text cells
// (table_source.h).
//
// Each FIELD is written with the attributes given, in their order: those a VOTable input FIELD
// had (VotableFieldInfo::attributes) are kept as they were, with its DESCRIPTION, VALUES null
// and LINKs, and FieldFromColumn makes them for any other column.
//
// The document is written in the version of the document its table was read from
// (VotableWrittenVersion), with that version's namespace and schema location, and keeps that
// document's COOSYS, TIMESYS, GROUP and PARAM elements where they were (votable_document.h).
// A ref to an ID that the output does not hold (an element of another table, or one past the
// reader's limits) is left out, and so is a FIELDref or PARAMref to one, so that no reference
// dangles; an ID already written is not written again.
//
// A null cell is an empty TD, which 1.3 made the null of every datatype; in 1.1 and 1.2, which
// allow no empty integer, a null cell of a FIELD with a VALUES null is that value. Text is escaped
// for XML: & < > and, in attributes, quotes, tabs and line ends; a CR in a cell is written as &#13;
// so that it reads back. What XML 1.0 cannot hold (control characters other than tab, LF and CR;
// bytes that are not UTF-8) is written as U+FFFD, the replacement character.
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
#include "tables/votable_document.h"

namespace rimag::cli {

inline constexpr std::size_t kVotableWriterBuffer = 64 * 1024;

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

// The version a document read as `document` is written in: 1.1 to 1.4 as they were, but a 1.2
// that keeps a COOSYS as 1.3 (1.2 deprecated COOSYS, 1.3 took it back, and all that 1.2 allows
// 1.3 allows too); 1.0 as 1.1, the oldest written; none, or any other, as 1.4.
std::string_view VotableWrittenVersion(const VotableDocument& document);

class VotableWriter {
 public:
  using Sink = std::function<void(std::string_view bytes)>;

  // Writes the document's head, the FIELDs and what is kept of `document`.
  VotableWriter(Sink sink, std::vector<VotableOutputField> fields,
                const VotableDocument& document = {});

  // One row, of as many cells as there are FIELDs (missing ones are written empty).
  void WriteRow(const std::vector<TableCell>& cells);
  // Closes the document and hands on what is left.
  void Finish();

 private:
  void Flush();

  Sink sink_;
  std::size_t field_count_ = 0;
  std::vector<std::string> null_cells_;  // each field's null as a TD holds it, "" for <TD/>
  std::string buffer_;
};

}  // namespace rimag::cli
