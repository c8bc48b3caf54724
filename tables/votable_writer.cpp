/*
 * Writes a VOTable with TABLEDATA cells, gathering the text in one buffer and handing it to a sink
 * in pieces. The constructor builds the head up to the opening TABLEDATA tag, WriteRow adds one TR
 * per call, and Finish adds the closing tags, so calls must come in that order. While the head is
 * built, one References object is shared by the FIELDs and the kept elements, so that IDs stay
 * unique and refs to absent IDs are dropped. The output version is settled first, because it
 * decides both the namespace and how null cells are written.
 */
#include "tables/votable_writer.h"

#include <cstdint>
#include <iterator>
#include <set>

#include "calc/utf8_character.h"

namespace rimag::cli {

namespace {

// The length of the UTF-8 character at the start of `text`, or 0 when it is none that XML 1.0
// may hold.
std::size_t XmlCharacterLength(std::string_view text) {
  const Utf8Character character = DecodeUtf8(text);
  // Both code points are well-formed UTF-8 but outside the characters XML 1.0 allows, so decoding
  // alone would let them through.
  if (!character.valid || character.code == 0xFFFE || character.code == 0xFFFF) return 0;
  return character.length;
}

// Appends `text` escaped for XML; in an attribute, also quotes, tabs and line ends.
void AppendEscaped(std::string_view text, bool attribute, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t k = 0; k < size;) {
    const unsigned char c = p[k];
    if (c >= 0x80) {
      const std::size_t length = XmlCharacterLength(text.substr(k));
      if (length == 0) {
        out += "\xEF\xBF\xBD";
        // Only one byte is skipped, so reading picks up again at the next character: E2 82
        // followed by "A" gives two replacement characters and then "A".
        ++k;
      } else {
        out.append(text.data() + k, length);
        k += length;
      }
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        // Escaping this everywhere keeps "]]>" out of the text, where XML forbids it.
        out += "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\t':
        // A parser turns a literal tab or line end in an attribute value into a blank; a character
        // reference survives.
        out += attribute ? "&#9;" : "\t";
        break;
      case '\n':
        out += attribute ? "&#10;" : "\n";
        break;
      case '\r':
        // Needed in text too, since a parser reads a literal CR, or CR LF, as a single LF.
        out += "&#13;";
        break;
      default:
        if (c < 0x20) {
          out += "\xEF\xBF\xBD";  // no XML 1.0 document can hold it
        } else {
          out += static_cast<char>(c);
        }
    }
    ++k;
  }
}

// Appends ` name="value"`, escaped.
void AppendAttribute(std::string_view name, std::string_view value, std::string& out) {
  out += ' ';
  AppendEscaped(name, true, out);
  out += "=\"";
  AppendEscaped(value, true, out);
  out += '"';
}

// How each version written names itself: its namespace and where its schema is.
struct VersionHead {
  std::string_view version;
  std::string_view name_space;
  std::string_view schema_location;
};
constexpr VersionHead kVersionHeads[] = {
    {"1.1", "http://www.ivoa.net/xml/VOTable/v1.1",
     "http://www.ivoa.net/xml/VOTable/v1.1 http://www.ivoa.net/xml/VOTable/v1.1"},
    {"1.2", "http://www.ivoa.net/xml/VOTable/v1.2",
     "http://www.ivoa.net/xml/VOTable/v1.2 http://www.ivoa.net/xml/VOTable/v1.2"},
    {"1.3", "http://www.ivoa.net/xml/VOTable/v1.3",
     "http://www.ivoa.net/xml/VOTable/v1.3 http://www.ivoa.net/xml/VOTable/VOTable-1.3.xsd"},
    // 1.4 kept the namespace of 1.3.
    {"1.4", "http://www.ivoa.net/xml/VOTable/v1.3",
     "http://www.ivoa.net/xml/VOTable/v1.3 http://www.ivoa.net/xml/VOTable/VOTable-1.4.xsd"},
};

const VersionHead& HeadOf(std::string_view version) {
  for (const VersionHead& head : kVersionHeads) {
    if (head.version == version) return head;
  }
  // An unlisted version, "" or "1.5" say, is written as the last entry, so the newest version must
  // stay at the end of the table.
  return kVersionHeads[std::size(kVersionHeads) - 1];
}

bool HoldsElement(const VotableNodes& nodes, std::string_view name) {
  for (const VotableNode& node : nodes) {
    if (node.kind == VotableNode::Kind::kStart && node.text == name) return true;
  }
  return false;
}

std::string_view AttributeValue(const XmlAttributes& attributes, std::string_view name) {
  for (const auto& [key, value] : attributes) {
    if (key == name) return value;
  }
  // An absent attribute looks the same as an empty one; a FIELDref without a ref is thus looked up
  // as "".
  return {};
}

// The IDs and refs of what is written: a ref to an ID not written is left out, and an ID is
// written once, a FIELD's before any other element's (FIELDrefs point at FIELDs).
struct References {
  // Filled by Add before any tag is written, so a ref may point forward to an element that comes
  // later.
  std::set<std::string, std::less<>> ids;  // every ID the output holds
  std::set<std::string, std::less<>> field_ids;
  // Grows as tags are appended, unlike the two sets above; the first element to write an ID keeps
  // it.
  std::set<std::string, std::less<>> written;

  void Add(const XmlAttributes& attributes, bool of_field) {
    for (const auto& [name, value] : attributes) {
      if (name != "ID") continue;
      ids.insert(value);
      if (of_field) field_ids.insert(value);
    }
  }
  bool Holds(std::string_view id) const { return ids.contains(id); }

  // Appends the attributes, each ` name="value"`, but a ref to nothing written and an ID
  // written before (or a FIELD's, for another element).
  void AppendAttributes(const XmlAttributes& attributes, bool of_field, std::string& out) {
    for (const auto& [name, value] : attributes) {
      if (name == "ref" && !Holds(value)) continue;
      // The FIELD test must come before the insert. With ID "a" on both an early PARAM and a later
      // FIELD, the PARAM drops it without marking it written, so the FIELD can still write it. Of
      // two FIELDs with the same ID, the second loses it.
      if (name == "ID" &&
          ((!of_field && field_ids.contains(value)) || !written.insert(value).second)) {
        continue;
      }
      AppendAttribute(name, value, out);
    }
  }
};

// The index of the node that ends the element starting at nodes[start].
std::size_t EndOf(const VotableNodes& nodes, std::size_t start) {
  // Counts nesting: for start, start, end, end the count goes 1, 2, 1, 0 and the fourth node's
  // index is returned. If no end matches, the last index is returned, which needs a list that
  // isn't empty.
  int open = 0;
  for (std::size_t k = start; k < nodes.size(); ++k) {
    if (nodes[k].kind == VotableNode::Kind::kStart) ++open;
    if (nodes[k].kind == VotableNode::Kind::kEnd && --open == 0) return k;
  }
  return nodes.size() - 1;
}

// Appends kept elements, each of the outermost on a line; a FIELDref or PARAMref to nothing
// written is left out whole.
void AppendKept(const VotableNodes& nodes, References& references, std::string& out) {
  int open = 0;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const VotableNode& node = nodes[k];
    switch (node.kind) {
      case VotableNode::Kind::kStart:
        if ((node.text == "FIELDref" || node.text == "PARAMref") &&
            !references.Holds(AttributeValue(node.attributes, "ref"))) {
          // Moves to the element's end node, which the loop's own increment then passes; the depth
          // is untouched because the element was never opened.
          k = EndOf(nodes, k);
          break;
        }
        out += '<';
        out += node.text;
        references.AppendAttributes(node.attributes, false, out);
        // An element with nothing inside is closed in its own tag. Its end node is skipped here,
        // so the depth must not be raised for it.
        if (k + 1 < nodes.size() && nodes[k + 1].kind == VotableNode::Kind::kEnd) {
          out += "/>";
          ++k;
          if (open == 0) out += '\n';
        } else {
          out += '>';
          ++open;
        }
        break;
      case VotableNode::Kind::kText:
        AppendEscaped(node.text, false, out);
        break;
      case VotableNode::Kind::kEnd:
        out += "</";
        out += node.text;
        out += '>';
        if (--open == 0) out += '\n';
        break;
    }
  }
}

void AppendStartTag(std::string_view version, std::string& out) {
  const VersionHead& head = HeadOf(version);
  out += "<VOTABLE";
  // Takes the version from the table entry, not the argument, so that it agrees with the namespace
  // after a fallback.
  AppendAttribute("version", head.version, out);
  AppendAttribute("xmlns", head.name_space, out);
  AppendAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance", out);
  AppendAttribute("xsi:schemaLocation", head.schema_location, out);
  out += ">\n";
}

}  // namespace

std::string_view VotableWrittenVersion(const VotableDocument& document) {
  const std::string_view version = document.version;
  // 1.0 has no entry in the table and would otherwise fall through to 1.4.
  if (version == "1.0") return "1.1";
  if (version == "1.2" && (HoldsElement(document.document_level, "COOSYS") ||
                           HoldsElement(document.resource_level, "COOSYS"))) {
    return "1.3";
  }
  // The result views static text, never the document's own string, so it outlives the document.
  return HeadOf(version).version;
}

VotableOutputField FieldFromColumn(const TableColumn& column) {
  VotableOutputField field;
  field.attributes.emplace_back("name", column.name);
  // Without a datatype the column becomes a string of any length; a given datatype is written
  // without an arraysize, as a single value.
  if (column.datatype.empty()) {
    field.attributes.emplace_back("datatype", "char");
    field.attributes.emplace_back("arraysize", "*");
  } else {
    field.attributes.emplace_back("datatype", column.datatype);
  }
  if (!column.unit.empty()) field.attributes.emplace_back("unit", column.unit);
  if (!column.ucd.empty()) field.attributes.emplace_back("ucd", column.ucd);
  return field;
}

VotableWriter::VotableWriter(Sink sink, std::vector<VotableOutputField> fields,
                             const VotableDocument& document)
    : sink_(std::move(sink)), field_count_(fields.size()) {
  const std::string_view version = VotableWrittenVersion(document);
  // From VOTable 1.3 an empty TD means null for any type; before that a null needs the FIELD's
  // null value. With null "-99", a null cell is "-99" in 1.2 and an empty TD in 1.4.
  const bool empty_is_null = version != "1.1" && version != "1.2";
  References references;
  for (const auto& field : fields) {
    references.Add(field.attributes, true);
    null_cells_.push_back(empty_is_null ? std::string() : field.null);
  }
  // All IDs are collected before the first AppendKept: a GROUP at document level may refer to a
  // FIELD that is written only later.
  for (const VotableNodes* nodes :
       {&document.document_level, &document.resource_level, &document.table_level}) {
    for (const VotableNode& node : *nodes) references.Add(node.attributes, false);
  }
  buffer_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  AppendStartTag(version, buffer_);
  AppendKept(document.document_level, references, buffer_);
  buffer_ += "<RESOURCE type=\"results\">\n";
  AppendKept(document.resource_level, references, buffer_);
  buffer_ += "<TABLE>\n";
  for (const auto& field : fields) {
    buffer_ += "<FIELD";
    references.AppendAttributes(field.attributes, true, buffer_);
    if (field.description.empty() && field.null.empty() && field.links.empty()) {
      buffer_ += "/>\n";
      continue;
    }
    buffer_ += '>';
    if (!field.description.empty()) {
      buffer_ += "<DESCRIPTION>";
      AppendEscaped(field.description, false, buffer_);
      buffer_ += "</DESCRIPTION>";
    }
    if (!field.null.empty()) {
      buffer_ += "<VALUES";
      AppendAttribute("null", field.null, buffer_);
      buffer_ += "/>";
    }
    for (const XmlAttributes& link : field.links) {
      buffer_ += "<LINK";
      for (const auto& [name, value] : link) AppendAttribute(name, value, buffer_);
      buffer_ += "/>";
    }
    buffer_ += "</FIELD>\n";
  }
  AppendKept(document.table_level, references, buffer_);
  buffer_ += "<DATA>\n<TABLEDATA>\n";
}

void VotableWriter::WriteRow(const std::vector<TableCell>& cells) {
  buffer_ += "<TR>";
  // Each row gets exactly one TD per FIELD: with three fields, a row of two cells gains a null
  // third, and cells beyond the third are ignored.
  for (std::size_t k = 0; k < field_count_; ++k) {
    // An empty text is written just like a null, so the two can't be told apart in the output.
    if (k >= cells.size() || cells[k].is_null || cells[k].text.empty()) {
      if (k < null_cells_.size() && !null_cells_[k].empty()) {
        buffer_ += "<TD>";
        AppendEscaped(null_cells_[k], false, buffer_);
        buffer_ += "</TD>";
      } else {
        buffer_ += "<TD/>";
      }
      continue;
    }
    buffer_ += "<TD>";
    AppendEscaped(cells[k].text, false, buffer_);
    buffer_ += "</TD>";
  }
  buffer_ += "</TR>\n";
  // Tested only after a whole row, so the buffer can pass the limit by a row's length and a row is
  // never split between pieces.
  if (buffer_.size() >= kVotableWriterBuffer) Flush();
}

void VotableWriter::Finish() {
  // Nothing guards against a second call, which would repeat the closing tags. With no rows
  // written, the head and these tags still form a complete document.
  buffer_ += "</TABLEDATA>\n</DATA>\n</TABLE>\n</RESOURCE>\n</VOTABLE>\n";
  Flush();
}

void VotableWriter::Flush() {
  // The buffer is emptied only after the sink returns, so the text stays in it if the sink throws.
  sink_(buffer_);
  buffer_.clear();
}

}  // namespace rimag::cli
