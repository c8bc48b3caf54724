#include "tables/votable_writer.h"

#include <cstdint>
#include <set>

#include "calc/utf8_character.h"

namespace rimag::cli {

namespace {

// The length of the UTF-8 character at the start of `text`, or 0 when it is none that XML 1.0
// may hold.
std::size_t XmlCharacterLength(std::string_view text) {
  const Utf8Character character = DecodeUtf8(text);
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
        out += "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      case '\t':
        out += attribute ? "&#9;" : "\t";
        break;
      case '\n':
        out += attribute ? "&#10;" : "\n";
        break;
      case '\r':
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

}  // namespace

VotableOutputField FieldFromColumn(const TableColumn& column) {
  VotableOutputField field;
  field.attributes.emplace_back("name", column.name);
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

VotableWriter::VotableWriter(Sink sink, std::vector<VotableOutputField> fields)
    : sink_(std::move(sink)), field_count_(fields.size()) {
  buffer_ =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<VOTABLE version=\"1.4\" xmlns=\"http://www.ivoa.net/xml/VOTable/v1.3\">\n"
      "<RESOURCE type=\"results\">\n"
      "<TABLE>\n";
  std::set<std::string> ids;
  for (const auto& field : fields) {
    for (const auto& [name, value] : field.attributes) {
      if (name == "ID") ids.insert(value);
    }
  }
  for (const auto& field : fields) {
    buffer_ += "<FIELD";
    for (const auto& [name, value] : field.attributes) {
      if (name == "ref" && !ids.contains(value)) continue;
      AppendAttribute(name, value, buffer_);
    }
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
  buffer_ += "<DATA>\n<TABLEDATA>\n";
}

void VotableWriter::WriteRow(const std::vector<TableCell>& cells) {
  buffer_ += "<TR>";
  for (std::size_t k = 0; k < field_count_; ++k) {
    if (k >= cells.size() || cells[k].is_null || cells[k].text.empty()) {
      buffer_ += "<TD/>";
      continue;
    }
    buffer_ += "<TD>";
    AppendEscaped(cells[k].text, false, buffer_);
    buffer_ += "</TD>";
  }
  buffer_ += "</TR>\n";
  if (buffer_.size() >= kVotableWriterBuffer) Flush();
}

void VotableWriter::Finish() {
  buffer_ += "</TABLEDATA>\n</DATA>\n</TABLE>\n</RESOURCE>\n</VOTABLE>\n";
  Flush();
}

void VotableWriter::Flush() {
  sink_(buffer_);
  buffer_.clear();
}

}  // namespace rimag::cli
