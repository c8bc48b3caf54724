// Reads a VOTable as a stream of bytes and hands on one of its tables as text cells
// (table_source.h), in any of the three serialisations: TABLEDATA, BINARY and BINARY2 (a
// base64 STREAM inside the document).
//
// The table is the first TABLE of the document, or the one given by its number (0 the first,
// as astropy counts them), wherever it stands among RESOURCEs. Each FIELD gives a TableColumn
// with its name, unit, ucd and datatype attributes; VotableFieldInfo (field_info()) keeps every
// attribute as written, the null value and whether the cells are single numbers.
//
// Cells:
// - TABLEDATA: the TD's text as written (blanks around it dropped except for char and
//   unicodeChar fields); null when empty, equal to the FIELD's VALUES null, or NaN in a float
//   or double field;
// - BINARY and BINARY2: numbers as their shortest texts in their own precision (a float as
//   float32: 9.1f is "9.1"), -0.0 kept as "-0"; null where BINARY2's flag says so, where an
//   integer equals VALUES null, where a float is NaN, and for a boolean '?', ' ' or NUL; arrays
//   as their elements' texts with single blanks between, as TABLEDATA writes them; char and
//   unicodeChar arrays as UTF-8 text, up to the first NUL (a UTF-16 surrogate pair one
//   character, a surrogate without its other half a fault of the row); bits as 0 and 1 (a
//   single bit is 1 for any bit of its byte: the standard sets the highest, astropy the
//   fourth).
//
// The document around the table (document()): the VOTABLE's version, and the COOSYS, TIMESYS,
// GROUP and PARAM elements that a VOTable output keeps (votable_document.h), those of the
// VOTABLE and of the RESOURCEs that hold the table, and the GROUPs and PARAMs of the TABLE, each
// kept whole within kMaxVotableKeptElements and kMaxVotableKeptBytes (votable_element_keeper.h);
// past them an element is left out, and so are those after it.
//
// Internal entities of the document's DTD are expanded; an entity outside the document is never
// opened, and a cell that refers to one is a fault.
//
// Memory is bounded whatever the input: the limits below bound a cell, a row's bytes, the
// FIELDs and the attributes kept of them, the XML markup that expat must hold whole (a tag, a
// comment), how deep elements nest, the DTD, and all that expat holds. A fault (malformed XML
// with its line and column, a limit passed, a STREAM that is not base64 inside the document, a
// FITS serialisation, a FIELD after the DATA, binary rows of no bytes, a unicodeChar that is no
// character) ends the table: on_fault is called once, the rows before it kept, with the
// position of the row it stopped for a fault inside a row, 0 for one of the whole document.
// Measured on a million rows of five columns: TABLEDATA about 400k rows/s, BINARY2 about
// 1.1M rows/s, in about 10 MiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables/table_source.h"
#include "tables/votable_document.h"

namespace rimag::cli {

inline constexpr std::size_t kMaxVotableCellBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxVotableRowBytes = std::size_t{16} << 20;  // binary, decoded
inline constexpr std::size_t kMaxVotableFields = 65536;
inline constexpr std::size_t kMaxVotableMarkupBytes = std::size_t{4} << 20;
inline constexpr int kMaxVotableNesting = 1024;  // elements open at once
// The FIELD and VALUES attributes kept, each counted as its name, its value and the strings
// that hold them.
inline constexpr std::size_t kMaxVotableAttributeBytes = std::size_t{16} << 20;
// The DTD as written (<!DOCTYPE ...>), which bounds what its declarations hold.
inline constexpr std::size_t kMaxVotableDtdBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxVotableEntities = 10000;
// The elements kept around the table for the output (document()): elements, and their names,
// attributes and text with the strings that hold them.
inline constexpr std::size_t kMaxVotableKeptElements = 10000;
inline constexpr std::size_t kMaxVotableKeptBytes = std::size_t{1} << 20;
// All that expat holds: the markup held whole, the open elements, every distinct element and
// attribute name, the DTD.
inline constexpr std::size_t kMaxVotableParserBytes = std::size_t{64} << 20;

struct VotableFieldInfo {
  std::vector<std::pair<std::string, std::string>> attributes;  // the FIELD's, as written
  std::string null;                                             // VALUES null="...", "" when none
  std::string description;  // the DESCRIPTION's text, "" when none
  std::vector<std::vector<std::pair<std::string, std::string>>> links;  // each LINK's attributes
  // Why a cell of this field is not one number: "a logical", "complex", "an array", "a bit
  // field"; "" for a scalar number, and for a string, whose text may be one.
  std::string not_a_number;
};

struct VotableReadOptions {
  int table = 0;  // the TABLE's number in the document, 0 the first
};

class VotableReader {
 public:
  explicit VotableReader(TableHandlers handlers, VotableReadOptions options = {});
  ~VotableReader();
  VotableReader(const VotableReader&) = delete;
  VotableReader& operator=(const VotableReader&) = delete;

  // Any chunking of the input gives the same rows. Input after the table's end, or after a
  // fault, is not read.
  void Feed(std::string_view bytes);
  // Ends the input: a document cut short, or one without the table, is a fault. True when the
  // table was read whole without a fault.
  [[nodiscard]] bool Finish();

  // The FIELDs, in order; filled before on_header.
  const std::vector<VotableFieldInfo>& field_info() const;
  // The version and the elements kept around the table; filled before on_header.
  const VotableDocument& document() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace rimag::cli
