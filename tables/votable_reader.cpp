#include "tables/votable_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

#include <expat.h>

#include "tables/binary_number_text.h"
#include "tables/expat_memory_budget.h"
#include "tables/votable_element_keeper.h"

namespace rimag::cli {

namespace {

// Expat reads the input in pieces of this size, so that the markup it holds is checked often.
constexpr std::size_t kFeedPiece = 64 * 1024;

std::string_view LocalName(const XML_Char* name) {
  std::string_view view(name);
  const auto colon = view.rfind(':');
  return colon == std::string_view::npos ? view : view.substr(colon + 1);
}

const char* Attribute(const XML_Char** attributes, std::string_view name) {
  for (int k = 0; attributes[k]; k += 2) {
    if (name == attributes[k]) return attributes[k + 1];
  }
  return nullptr;
}

std::string_view TrimmedXml(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

enum class Type {
  kBoolean,
  kBit,
  kUnsignedByte,
  kShort,
  kInt,
  kLong,
  kChar,
  kUnicodeChar,
  kFloat,
  kDouble,
  kFloatComplex,
  kDoubleComplex,
  kUnknown
};

struct TypeName {
  std::string_view name;
  Type type;
  std::size_t bytes;  // of one element in BINARY (0 for bits)
};
constexpr TypeName kTypes[] = {
    {"boolean", Type::kBoolean, 1},
    {"bit", Type::kBit, 0},
    {"unsignedByte", Type::kUnsignedByte, 1},
    {"short", Type::kShort, 2},
    {"int", Type::kInt, 4},
    {"long", Type::kLong, 8},
    {"char", Type::kChar, 1},
    {"unicodeChar", Type::kUnicodeChar, 2},
    {"float", Type::kFloat, 4},
    {"double", Type::kDouble, 8},
    {"floatComplex", Type::kFloatComplex, 8},
    {"doubleComplex", Type::kDoubleComplex, 16},
};

// How one FIELD's cells are read.
struct Field {
  Type type = Type::kUnknown;
  std::size_t bytes = 0;
  std::size_t count = 1;  // elements of a fixed array; for a variable one, per unit of its count
  bool variable = false;  // arraysize ends in '*'
  std::optional<std::int64_t> null_integer;
  std::string null_text;
  bool text() const { return type == Type::kChar || type == Type::kUnicodeChar; }
  bool floating() const {
    return type == Type::kFloat || type == Type::kDouble || type == Type::kFloatComplex ||
           type == Type::kDoubleComplex;
  }
};

std::uint64_t BigEndian(const unsigned char* p, std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t k = 0; k < bytes; ++k) value = (value << 8) | p[k];
  return value;
}

void AppendUtf8(std::uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A unicodeChar cell's UTF-16 code units as UTF-8, up to the first NUL: a surrogate pair is one
// character beyond U+FFFF. False, with `lone` the unit, for a surrogate without its pair.
bool AppendUtf16(const unsigned char* p, std::size_t count, std::string& out, std::uint32_t& lone) {
  for (std::size_t k = 0; k < count; ++k) {
    std::uint32_t code = static_cast<std::uint32_t>(BigEndian(p + 2 * k, 2));
    if (code == 0) break;
    if (code >= 0xD800 && code <= 0xDFFF) {
      const std::uint32_t low =
          k + 1 < count ? static_cast<std::uint32_t>(BigEndian(p + 2 * k + 2, 2)) : 0;
      if (code > 0xDBFF || low < 0xDC00 || low > 0xDFFF) {
        lone = code;
        return false;
      }
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      ++k;
    }
    AppendUtf8(code, out);
  }
  return true;
}

std::string Hex4(std::uint32_t code) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "U+";
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(code >> shift) & 0xF];
  return text;
}

std::string Mebibytes(std::size_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

// What one kept attribute costs: its name, its value and the two strings that hold them.
std::size_t KeptBytes(std::string_view name, std::string_view value) {
  return name.size() + value.size() + sizeof(std::pair<std::string, std::string>);
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The elements that FIELDs, PARAMs and GROUPs refer to, or that refer to them.
bool Referable(std::string_view name) {
  return name == "COOSYS" || name == "TIMESYS" || name == "GROUP" || name == "PARAM";
}

}  // namespace

struct VotableReader::State {
  TableHandlers handlers;
  VotableReadOptions options;
  XML_Parser parser = nullptr;
  ExpatMemoryBudget budget{kMaxVotableParserBytes};

  int depth = 0;
  int tables_seen = 0;
  int table_depth = -1;  // the target TABLE's depth while inside it
  bool in_field = false;
  bool in_description = false;  // a FIELD's DESCRIPTION
  std::string description;
  bool header_sent = false;
  bool done = false;  // the table has been read whole
  bool faulted = false;
  enum class Mode { kNone, kTableData, kBinary, kBinary2 } mode = Mode::kNone;

  std::vector<TableColumn> columns;
  std::vector<VotableFieldInfo> info;
  std::vector<Field> fields;
  std::vector<TableCell> cells;
  long rows = 0;                    // rows handed on
  std::size_t attribute_bytes = 0;  // of the FIELD and VALUES attributes kept

  // What the output keeps of the document around the table.
  VotableElementKeeper keeper;
  // The RESOURCEs open before the table started: their depths, and what was kept before each.
  std::vector<std::pair<int, std::size_t>> open_resources;
  bool in_definitions = false;  // a DEFINITIONS child of the VOTABLE

  // The DTD
  bool in_doctype = false;
  std::uint64_t doctype_start = 0;  // byte index of "<!DOCTYPE"
  std::size_t entities = 0;

  // TABLEDATA
  bool in_row = false;
  bool in_cell = false;
  std::size_t cell_index = 0;
  std::string cell_text;

  // BINARY, BINARY2
  bool in_stream = false;
  std::uint32_t sextets = 0;  // base64 bits not yet a whole byte
  int sextet_count = 0;
  bool stream_ended = false;  // '=' seen
  std::string bytes;          // decoded, not yet made into rows
  std::size_t bytes_used = 0;

  std::uint64_t fed = 0;         // bytes given to expat
  std::uint64_t last_event = 0;  // byte index of the latest event expat reported

  // A fault of the document as a whole (its XML, its FIELDs, a limit), not of one row.
  void Fault(const std::string& message) { Stop(message, 0); }
  // A fault inside the row after those handed on.
  void RowFault(const std::string& message) { Stop(message, rows + 1); }

  void Stop(const std::string& message, long position) {
    if (faulted || done) return;
    faulted = true;
    handlers.on_fault({message, position});
    XML_StopParser(parser, XML_FALSE);
  }

  std::string Where() const {
    return "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
           std::to_string(XML_GetCurrentColumnNumber(parser) + 1);
  }

  void Note() { last_event = static_cast<std::uint64_t>(XML_GetCurrentByteIndex(parser)); }

  bool InTable() const { return table_depth >= 0; }

  void SendHeader() {
    if (header_sent) return;
    header_sent = true;
    cells.assign(columns.size(), {});
    handlers.on_header(columns);
  }

  void AddField(const XML_Char** attributes) {
    if (fields.size() >= kMaxVotableFields) {
      Fault("the table has more than " + std::to_string(kMaxVotableFields) + " FIELDs, at " +
            Where());
      return;
    }
    std::size_t kept = 0;
    for (int k = 0; attributes[k]; k += 2) kept += KeptBytes(attributes[k], attributes[k + 1]);
    if (!Keep(kept)) return;
    TableColumn column;
    VotableFieldInfo field_info;
    Field field;
    std::string arraysize;
    for (int k = 0; attributes[k]; k += 2) {
      const std::string_view name = attributes[k];
      field_info.attributes.emplace_back(attributes[k], attributes[k + 1]);
      if (name == "name") column.name = attributes[k + 1];
      if (name == "unit") column.unit = attributes[k + 1];
      if (name == "ucd") column.ucd = attributes[k + 1];
      if (name == "datatype") column.datatype = attributes[k + 1];
      if (name == "arraysize") arraysize = attributes[k + 1];
    }
    for (const auto& t : kTypes) {
      if (t.name == column.datatype) {
        field.type = t.type;
        field.bytes = t.bytes;
      }
    }
    if (field.type == Type::kUnknown) {
      Fault("FIELD " + column.name + " has the datatype \"" + column.datatype +
            "\", which is not a VOTable datatype, at " + Where());
      return;
    }
    // arraysize: dimensions separated by 'x', of which the last may be "*" or "n*": a variable
    // count, stored before the cell, of units of the other dimensions' product.
    if (!arraysize.empty()) {
      std::string_view rest = arraysize;
      std::size_t product = 1;
      while (!rest.empty() || !field.variable) {
        const auto x = rest.find('x');
        const std::string_view part = rest.substr(0, x);
        const bool last = x == std::string_view::npos;
        rest = last ? std::string_view() : rest.substr(x + 1);
        std::size_t n = 0;
        if (last && !part.empty() && part.back() == '*') {
          field.variable = true;
          break;
        }
        const auto result = std::from_chars(part.data(), part.data() + part.size(), n);
        if (result.ec != std::errc() || result.ptr != part.data() + part.size() ||
            (n != 0 && product > kMaxVotableRowBytes / n)) {
          Fault("FIELD " + column.name + " has the arraysize \"" + arraysize +
                "\", which cannot be read, at " + Where());
          return;
        }
        product *= n;
        if (last) break;
      }
      field.count = product;
    }
    const bool scalar = arraysize.empty() || arraysize == "1";
    if (field.text()) {
      // One string a cell may hold a number, read as text as a CSV cell is, blanks and all
      // (VizieR gives some magnitudes as char[5], " 8.08"); an array of strings holds none.
      if (arraysize.find('x') != std::string::npos) field_info.not_a_number = "an array";
    } else if (field.type == Type::kBit) {
      field_info.not_a_number = "a bit field";
    } else if (!scalar) {
      field_info.not_a_number = "an array";
    } else if (field.type == Type::kBoolean) {
      field_info.not_a_number = "a logical";
    } else if (field.type == Type::kFloatComplex || field.type == Type::kDoubleComplex) {
      field_info.not_a_number = "complex";
    }
    columns.push_back(std::move(column));
    info.push_back(std::move(field_info));
    fields.push_back(field);
    in_field = true;
  }

  // Counts `more` bytes of attributes kept; false, with the fault, past the limit.
  bool Keep(std::size_t more) {
    if (more > kMaxVotableAttributeBytes - attribute_bytes) {
      Fault("the FIELDs' attributes take more than " + Mebibytes(kMaxVotableAttributeBytes) +
            ", the most kept for a table (each attribute counts its name, its value and " +
            std::to_string(KeptBytes("", "")) + " bytes), at FIELD " +
            std::to_string(fields.size() + 1) + ", " + Where());
      return false;
    }
    attribute_bytes += more;
    return true;
  }

  void AddLink(const XML_Char** attributes) {
    std::size_t kept = 0;
    for (int k = 0; attributes[k]; k += 2) kept += KeptBytes(attributes[k], attributes[k + 1]);
    if (fields.empty() || !Keep(kept)) return;
    auto& link = info.back().links.emplace_back();
    for (int k = 0; attributes[k]; k += 2) link.emplace_back(attributes[k], attributes[k + 1]);
  }

  void SetNull(const XML_Char** attributes) {
    const char* null = Attribute(attributes, "null");
    if (!null || fields.empty() || !Keep(KeptBytes("null", null))) return;
    info.back().null = null;
    Field& field = fields.back();
    field.null_text = std::string(TrimmedXml(null));
    std::int64_t value = 0;
    const auto& text = field.null_text;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc() && result.ptr == text.data() + text.size()) {
      field.null_integer = value;
    }
  }

  // Where an element starting now is kept for the output, if it is.
  std::optional<VotableElementKeeper::Place> KeptPlace(std::string_view name) const {
    using Place = VotableElementKeeper::Place;
    if (depth == 2 && Referable(name)) return Place::kDocument;
    if (depth == 3 && in_definitions && (name == "COOSYS" || name == "PARAM")) {
      return Place::kDocument;
    }
    if (!InTable() && !done && !open_resources.empty() &&
        open_resources.back().first == depth - 1 && Referable(name)) {
      return Place::kResource;
    }
    if (InTable() && depth == table_depth + 1 && !header_sent &&
        (name == "GROUP" || name == "PARAM")) {
      return Place::kTable;
    }
    return std::nullopt;
  }

  // Notes what the output keeps of the document; true when the element is kept, and is then
  // nothing else of the reader's.
  bool KeepStart(std::string_view name, const XML_Char** attributes) {
    if (keeper.keeping()) {
      keeper.Start(name, attributes);
      return true;
    }
    if (depth == 1) {
      const char* version = Attribute(attributes, "version");
      keeper.document().version = version ? version : "";
    }
    if (const auto place = KeptPlace(name)) {
      keeper.StartKept(*place, name, attributes, depth);
      return true;
    }
    if (name == "RESOURCE" && !InTable() && !done && tables_seen <= options.table) {
      open_resources.emplace_back(depth, keeper.ResourceMark());
    }
    if (name == "DEFINITIONS" && depth == 2) in_definitions = true;
    return false;
  }

  // True when the element that ended was kept.
  bool KeepEnd(std::string_view name, int ended) {
    if (keeper.keeping()) {
      keeper.End(name, ended);
      return true;
    }
    if (name == "RESOURCE" && !open_resources.empty() && open_resources.back().first == ended) {
      // A RESOURCE without the table: what it kept is not around the table.
      if (!InTable() && !done) keeper.DropResourceSince(open_resources.back().second);
      open_resources.pop_back();
    }
    if (name == "DEFINITIONS" && ended == 2) in_definitions = false;
    return false;
  }

  void Start(std::string_view name, const XML_Char** attributes) {
    if (++depth > kMaxVotableNesting) {
      Fault("elements are nested more than " + std::to_string(kMaxVotableNesting) +
            " deep, the most read (a VOTable needs a few), at " + Where());
      return;
    }
    if (KeepStart(name, attributes)) return;
    if (!InTable()) {
      if (name == "TABLE" && tables_seen++ == options.table && !done) table_depth = depth;
      return;
    }
    if (name == "FIELD" && depth == table_depth + 1) {
      if (header_sent) {
        Fault("a FIELD after the table's DATA, at " + Where());
        return;
      }
      AddField(attributes);
    } else if (name == "VALUES" && in_field) {
      SetNull(attributes);
    } else if (name == "DESCRIPTION" && in_field && depth == table_depth + 2) {
      in_description = true;
      description.clear();
    } else if (name == "LINK" && in_field && depth == table_depth + 2) {
      AddLink(attributes);
    } else if (name == "DATA" && depth == table_depth + 1) {
      SendHeader();
    } else if (name == "TABLEDATA") {
      mode = Mode::kTableData;
    } else if (name == "BINARY") {
      mode = Mode::kBinary;
    } else if (name == "BINARY2") {
      mode = Mode::kBinary2;
    } else if (name == "FITS") {
      Fault("the table's data are in FITS inside the VOTable, which is not read, at " + Where());
    } else if (name == "STREAM" && (mode == Mode::kBinary || mode == Mode::kBinary2)) {
      const char* encoding = Attribute(attributes, "encoding");
      if (Attribute(attributes, "href")) {
        Fault("the table's STREAM is outside the document (href), which is not read, at " +
              Where());
      } else if (!encoding || std::string_view(encoding) != "base64") {
        Fault(std::string("the table's STREAM has the encoding \"") + (encoding ? encoding : "") +
              "\"; only base64 is read, at " + Where());
      } else {
        in_stream = true;
      }
    } else if (name == "TR" && mode == Mode::kTableData) {
      SendHeader();
      in_row = true;
      cell_index = 0;
      for (auto& cell : cells) {
        cell.text.clear();
        cell.is_null = true;
      }
    } else if (name == "TD" && in_row) {
      in_cell = true;
      cell_text.clear();
    }
  }

  void End(std::string_view name) {
    const int ended = depth--;
    if (KeepEnd(name, ended) || !InTable()) return;
    if (name == "FIELD" && ended == table_depth + 1) {
      in_field = false;
    } else if (name == "DESCRIPTION" && in_description) {
      in_description = false;
      if (!fields.empty() && Keep(KeptBytes("DESCRIPTION", description))) {
        info.back().description = description;
      }
    } else if (name == "TD" && in_cell) {
      in_cell = false;
      if (cell_index < cells.size()) TableDataCell(fields[cell_index], cells[cell_index]);
      ++cell_index;
    } else if (name == "TR" && in_row) {
      in_row = false;
      handlers.on_row(cells, ++rows);
    } else if (name == "STREAM" && in_stream) {
      in_stream = false;
      if (bytes_used != bytes.size()) {
        RowFault("the binary stream ends inside row " + std::to_string(rows + 1) + ", at " +
                 Where());
      }
    } else if (name == "TABLE" && ended == table_depth) {
      SendHeader();
      table_depth = -1;
      done = true;
      XML_StopParser(parser, XML_FALSE);
    }
  }

  void TableDataCell(const Field& field, TableCell& cell) {
    std::string_view text = field.text() ? std::string_view(cell_text) : TrimmedXml(cell_text);
    cell.is_null = text.empty() || (!field.null_text.empty() && text == field.null_text) ||
                   (field.floating() && (text == "NaN" || text == "nan"));
    cell.text.assign(text);
    if (cell.is_null) {
      cell.text.clear();
    } else if (field.type == Type::kFloat && field.count == 1 && !field.variable) {
      // A float is a float32 however it was written: the digits of a writer that printed
      // 17 give the same float32, and the same text, as the 9 of another, or as BINARY.
      if (std::optional<std::string> float32 = Float32TextOfDecimal(text)) cell.text = *float32;
    }
  }

  void Text(const XML_Char* text, int size) {
    if (keeper.keeping()) {
      keeper.Text(std::string_view(text, static_cast<std::size_t>(size)));
    } else if (in_description) {
      // Bounded as the attributes are: the whole is counted when the DESCRIPTION ends.
      if (description.size() + static_cast<std::size_t>(size) > kMaxVotableAttributeBytes) {
        Fault("a FIELD's DESCRIPTION is longer than " + Mebibytes(kMaxVotableAttributeBytes) +
              ", the most kept for a table, at " + Where());
        return;
      }
      description.append(text, static_cast<std::size_t>(size));
    } else if (in_cell) {
      if (cell_text.size() + static_cast<std::size_t>(size) > kMaxVotableCellBytes) {
        RowFault("a TD of row " + std::to_string(rows + 1) + " is longer than " +
                 std::to_string(kMaxVotableCellBytes) + " bytes, at " + Where());
        return;
      }
      cell_text.append(text, static_cast<std::size_t>(size));
    } else if (in_stream) {
      Base64(std::string_view(text, static_cast<std::size_t>(size)));
    }
  }

  void Base64(std::string_view text) {
    for (const char c : text) {
      if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
      if (c == '=') {
        stream_ended = true;
        continue;
      }
      const int value = Base64Value(c);
      if (value < 0 || stream_ended) {
        BinaryRows();  // the rows whole before the fault are handed on
        RowFault(std::string("the binary stream holds \"") + c + "\", which is not base64, at " +
                 Where());
        return;
      }
      sextets = (sextets << 6) | static_cast<std::uint32_t>(value);
      if (++sextet_count == 4) {
        bytes += static_cast<char>(sextets >> 16);
        bytes += static_cast<char>(sextets >> 8);
        bytes += static_cast<char>(sextets);
        sextet_count = 0;
        sextets = 0;
      }
    }
    // A partial group at '=' ends the stream: its whole bytes count.
    if (stream_ended && sextet_count > 0) {
      const int whole_bytes = sextet_count * 6 / 8;
      sextets <<= 6 * (4 - sextet_count);
      for (int k = 0; k < whole_bytes; ++k) bytes += static_cast<char>(sextets >> (16 - 8 * k));
      sextet_count = 0;
      sextets = 0;
    }
    BinaryRows();
  }

  // Makes rows of the decoded bytes, as many as are whole.
  void BinaryRows() {
    if (!header_sent) SendHeader();
    while (!faulted) {
      std::size_t used = 0;
      const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + bytes_used;
      const std::size_t available = bytes.size() - bytes_used;
      if (available == 0 || !BinaryRow(p, available, used)) break;
      if (used == 0) {
        Fault("the table's binary rows hold no bytes (no FIELD, or only empty arrays), at " +
              Where());
        return;
      }
      bytes_used += used;
      handlers.on_row(cells, ++rows);
    }
    if (faulted) return;
    if (bytes.size() - bytes_used > kMaxVotableRowBytes) {
      RowFault("row " + std::to_string(rows + 1) + " of the binary stream is longer than " +
               std::to_string(kMaxVotableRowBytes) + " bytes, at " + Where());
      return;
    }
    // The bytes handed on are dropped once they are the larger part.
    if (bytes_used > bytes.size() / 2) {
      bytes.erase(0, bytes_used);
      bytes_used = 0;
    }
  }

  // One row from `p`; false when the bytes end before it does.
  bool BinaryRow(const unsigned char* p, std::size_t available, std::size_t& used) {
    std::size_t at = 0;
    const unsigned char* flags = nullptr;
    if (mode == Mode::kBinary2) {
      const std::size_t flag_bytes = (fields.size() + 7) / 8;
      if (available < flag_bytes) return false;
      flags = p;
      at = flag_bytes;
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const Field& field = fields[f];
      std::size_t count = field.count;
      if (field.variable) {
        if (available - at < 4) return false;
        const std::uint64_t units = BigEndian(p + at, 4);
        at += 4;
        if (units * std::max<std::size_t>(field.count, 1) > kMaxVotableRowBytes) {
          RowFault("a cell of row " + std::to_string(rows + 1) + " claims " +
                   std::to_string(units) + " elements, more than a row may hold, at " + Where());
          return false;
        }
        count = static_cast<std::size_t>(units) * std::max<std::size_t>(field.count, 1);
      }
      const std::size_t size = field.type == Type::kBit ? (count + 7) / 8 : count * field.bytes;
      if (available - at < size) return false;
      const bool flagged = flags && (flags[f / 8] & (0x80 >> (f % 8))) != 0;
      if (flagged) {
        cells[f].is_null = true;
        cells[f].text.clear();
      } else if (field.type == Type::kUnicodeChar) {
        if (!UnicodeCell(f, p + at, count)) return false;
      } else {
        BinaryCell(field, p + at, count, cells[f]);
      }
      at += size;
    }
    used = at;
    return true;
  }

  // Field f's unicodeChar cell; false, with the fault, for a surrogate without its pair, which
  // is no character (a writer's fault, or a character cut in two).
  bool UnicodeCell(std::size_t f, const unsigned char* p, std::size_t count) {
    TableCell& cell = cells[f];
    cell.text.clear();
    cell.is_null = false;
    std::uint32_t lone = 0;
    if (AppendUtf16(p, count, cell.text, lone)) return true;
    RowFault("column " + columns[f].name + " (unicodeChar) holds the UTF-16 surrogate " +
             Hex4(lone) +
             " without its other half, which is no character: the file's writer "
             "cut a character in two");
    return false;
  }

  // One element's text, false for a null one.
  static bool Element(const Field& field, const unsigned char* p, std::string& out) {
    char digits[24];
    auto append_integer = [&](std::int64_t value) {
      if (field.null_integer && value == *field.null_integer) return false;
      out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
      return true;
    };
    switch (field.type) {
      case Type::kBoolean:
        switch (*p) {
          case 'T':
          case 't':
          case '1':
            out += 'T';
            return true;
          case 'F':
          case 'f':
          case '0':
            out += 'F';
            return true;
          default:
            return false;
        }
      case Type::kUnsignedByte:
        return append_integer(*p);
      case Type::kShort:
        return append_integer(static_cast<std::int16_t>(BigEndian(p, 2)));
      case Type::kInt:
        return append_integer(static_cast<std::int32_t>(BigEndian(p, 4)));
      case Type::kLong:
        return append_integer(static_cast<std::int64_t>(BigEndian(p, 8)));
      case Type::kFloat:
      case Type::kFloatComplex: {
        const auto bits = static_cast<std::uint32_t>(BigEndian(p, 4));
        float x;
        std::memcpy(&x, &bits, sizeof x);
        if (std::isnan(x)) return false;
        out += Float32Text(x);
        return true;
      }
      case Type::kDouble:
      case Type::kDoubleComplex: {
        const std::uint64_t bits = BigEndian(p, 8);
        double x;
        std::memcpy(&x, &bits, sizeof x);
        if (std::isnan(x)) return false;
        out += Float64Text(x);
        return true;
      }
      default:
        return false;
    }
  }

  static void BinaryCell(const Field& field, const unsigned char* p, std::size_t count,
                         TableCell& cell) {
    cell.text.clear();
    cell.is_null = false;
    if (field.type == Type::kChar) {
      std::size_t size = 0;
      while (size < count && p[size] != 0) ++size;
      cell.text.assign(reinterpret_cast<const char*>(p), size);
      return;
    }
    if (field.type == Type::kBit) {
      // A single bit is 1 for any bit set: the VOTable standard puts it in the highest bit of
      // its byte, astropy in the fourth.
      if (count == 1 && !field.variable) {
        cell.text = p[0] != 0 ? "1" : "0";
        return;
      }
      for (std::size_t k = 0; k < count; ++k) {
        cell.text += (p[k / 8] & (0x80 >> (k % 8))) ? '1' : '0';
      }
      return;
    }
    const bool complex = field.type == Type::kFloatComplex || field.type == Type::kDoubleComplex;
    const std::size_t elements = complex ? 2 * count : count;
    const std::size_t step = complex ? field.bytes / 2 : field.bytes;
    if (elements == 1) {
      cell.is_null = !Element(field, p, cell.text);
      return;
    }
    // As TABLEDATA writes an array: the elements with single blanks between ("NaN" for null).
    bool all_null = elements > 0;
    for (std::size_t k = 0; k < elements; ++k) {
      if (k > 0) cell.text += ' ';
      if (Element(field, p + k * step, cell.text)) {
        all_null = false;
      } else {
        cell.text += field.type == Type::kBoolean ? "?" : "NaN";
      }
    }
    if (elements == 0) cell.is_null = true;
    if (all_null && complex) {
      cell.is_null = true;
      cell.text.clear();
    }
  }

  // A fault of expat's at the current place: of the row when inside one.
  void XmlFault(const std::string& message) {
    if (in_row) {
      RowFault(message);
    } else {
      Fault(message);
    }
  }

  void ParseFault() {
    if (budget.refused) {
      XmlFault("reading the XML takes more than " + Mebibytes(kMaxVotableParserBytes) +
               ", the most the XML parser may hold (it keeps each distinct element and "
               "attribute name, the open elements and the DTD), at " +
               Where());
      return;
    }
    XmlFault("the XML is not well-formed at " + Where() + ": " +
             XML_ErrorString(XML_GetErrorCode(parser)));
  }

  // A fault of expat's at the end of the input: one that more input would have mended is a
  // document cut short.
  void EndFault() {
    switch (XML_GetErrorCode(parser)) {
      case XML_ERROR_NO_ELEMENTS:
      case XML_ERROR_UNCLOSED_TOKEN:
      case XML_ERROR_PARTIAL_CHAR:
      case XML_ERROR_UNCLOSED_CDATA_SECTION:
        if (depth == 0) {
          XmlFault("the document holds no XML element");
        } else {
          XmlFault("the document is cut short: it ends at " + Where() + " with " +
                   std::to_string(depth) + (depth == 1 ? " element" : " elements") + " still open");
        }
        return;
      default:
        ParseFault();
    }
  }

  // The DTD, read to expand its entities, costs memory however long the document: its length as
  // written (which bounds what its declarations hold) and its count of entities are bounded.
  void CheckDtdLength(std::uint64_t end) {
    if (end - doctype_start > kMaxVotableDtdBytes) {
      Fault("the DTD (<!DOCTYPE ...>) is longer than " + Mebibytes(kMaxVotableDtdBytes) +
            ", the most read, at " + Where());
    }
  }

  void DeclareEntity() {
    if (++entities > kMaxVotableEntities) {
      Fault("the DTD declares more than " + std::to_string(kMaxVotableEntities) +
            " entities, the most read, at " + Where());
    }
  }

  // Expat hands on the reference to an entity it does not expand (one outside the document,
  // or one the document does not declare when its DTD is outside it): a cell that refers to
  // one cannot be read as written.
  void Unexpanded(std::string_view text) {
    if (text.empty() || text.front() != '&' || !(in_cell || in_stream)) return;
    RowFault("a cell refers to the entity " + std::string(text) +
             ", which is outside the document or not declared; rimag reads no entity from "
             "outside the document, at " +
             Where());
  }

  static void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* state = static_cast<State*>(data);
    if (state->faulted) return;
    state->Note();
    state->Start(LocalName(name), attributes);
  }
  static void OnEnd(void* data, const XML_Char* name) {
    auto* state = static_cast<State*>(data);
    if (state->faulted) return;
    state->Note();
    state->End(LocalName(name));
  }
  static void OnText(void* data, const XML_Char* text, int size) {
    auto* state = static_cast<State*>(data);
    if (state->faulted) return;
    state->Note();
    state->Text(text, size);
  }
  static void OnOther(void* data, const XML_Char* text, int size) {
    auto* state = static_cast<State*>(data);
    if (state->faulted) return;
    state->Note();
    state->Unexpanded(std::string_view(text, static_cast<std::size_t>(size)));
  }
  static void OnDoctypeStart(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* state = static_cast<State*>(data);
    state->Note();
    state->in_doctype = true;
    state->doctype_start = state->last_event;
  }
  static void OnDoctypeEnd(void* data) {
    auto* state = static_cast<State*>(data);
    if (state->faulted) return;
    state->Note();
    state->in_doctype = false;
    state->CheckDtdLength(state->last_event);
  }
  static void OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                       const XML_Char*, const XML_Char*, const XML_Char*) {
    auto* state = static_cast<State*>(data);
    if (state->faulted) return;
    state->Note();
    state->DeclareEntity();
  }
};

VotableReader::VotableReader(TableHandlers handlers, VotableReadOptions options)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.handlers = std::move(handlers);
  s.options = options;
  s.parser = CreateBudgetedParser(s.budget);
  if (!s.parser) throw std::bad_alloc();
  XML_SetUserData(s.parser, &s);
  XML_SetElementHandler(s.parser, &State::OnStart, &State::OnEnd);
  XML_SetCharacterDataHandler(s.parser, &State::OnText);
  // The internal entities expanded as they are read; one outside the document never opened,
  // for there is no handler that would open it.
  XML_SetDefaultHandlerExpand(s.parser, &State::OnOther);
  XML_SetDoctypeDeclHandler(s.parser, &State::OnDoctypeStart, &State::OnDoctypeEnd);
  XML_SetEntityDeclHandler(s.parser, &State::OnEntity);
}

VotableReader::~VotableReader() {
  const ExpatBudgetScope scope(state_->budget);
  XML_ParserFree(state_->parser);
}

const std::vector<VotableFieldInfo>& VotableReader::field_info() const {
  return state_->info;
}

const VotableDocument& VotableReader::document() const {
  return state_->keeper.document();
}

void VotableReader::Feed(std::string_view bytes) {
  State& s = *state_;
  const ExpatBudgetScope scope(s.budget);
  while (!bytes.empty() && !s.done && !s.faulted) {
    const std::string_view piece = bytes.substr(0, kFeedPiece);
    bytes.remove_prefix(piece.size());
    const auto status =
        XML_Parse(s.parser, piece.data(), static_cast<int>(piece.size()), XML_FALSE);
    s.fed += piece.size();
    if (s.done || s.faulted) return;
    if (status == XML_STATUS_ERROR) {
      s.ParseFault();
      return;
    }
    if (s.in_doctype) {
      s.CheckDtdLength(s.fed);
      if (s.faulted) return;
    }
    if (s.fed - s.last_event > kMaxVotableMarkupBytes) {
      s.XmlFault("an XML tag, comment or declaration longer than " +
                 Mebibytes(kMaxVotableMarkupBytes) + ", the most read whole, starts at byte " +
                 std::to_string(s.last_event));
      return;
    }
  }
}

bool VotableReader::Finish() {
  State& s = *state_;
  if (s.done) return true;
  if (s.faulted) return false;
  const ExpatBudgetScope scope(s.budget);
  if (XML_Parse(s.parser, nullptr, 0, XML_TRUE) == XML_STATUS_ERROR && !s.done && !s.faulted) {
    s.EndFault();
    return false;
  }
  if (s.done) return true;
  if (s.faulted) return false;
  const std::string wanted = "TABLE " + std::to_string(s.options.table);
  if (s.tables_seen > s.options.table) {
    s.Fault("the document is cut short: it ends inside " + wanted + ", after " +
            std::to_string(s.rows) + (s.rows == 1 ? " row" : " rows"));
  } else if (s.tables_seen == 0) {
    s.Fault("the document holds no TABLE");
  } else {
    s.Fault("the document holds " + std::to_string(s.tables_seen) +
            (s.tables_seen == 1 ? " TABLE" : " TABLEs") + ", counted from 0: there is no " +
            wanted);
  }
  return false;
}

}  // namespace rimag::cli
