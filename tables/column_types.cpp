#include "tables/column_types.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "calc/escaped_text.h"
#include "calc/utf8_character.h"
#include "tables/csv_writer.h"
#include "tables/yaml_text.h"

namespace rimag::cli {

namespace {

// A declared width beyond it is taken for no width at all: a first row's text sizes the column.
constexpr std::size_t kMostDeclaredTextWidth = std::size_t{1} << 20;

struct TypeNames {
  ValueType type;
  std::string_view ecsv;
  std::string_view votable;
  std::string_view fits;   // TFORM
  std::string_view tnull;  // for an integer column that came from elsewhere: its null
};

constexpr std::array<TypeNames, 8> kTypes{{
    {ValueType::kText, "string", "char", "", ""},
    {ValueType::kLogical, "bool", "boolean", "1L", ""},
    {ValueType::kUint8, "uint8", "unsignedByte", "1B", "255"},
    {ValueType::kInt16, "int16", "short", "1I", "-32768"},
    {ValueType::kInt32, "int32", "int", "1J", "-2147483648"},
    {ValueType::kInt64, "int64", "long", "1K", "-9223372036854775808"},
    {ValueType::kFloat32, "float32", "float", "1E", ""},
    {ValueType::kFloat64, "float64", "double", "1D", ""},
}};

const TypeNames& Names(ValueType type) {
  for (const TypeNames& names : kTypes) {
    if (names.type == type) return names;
  }
  return kTypes[0];
}

// An ASCII table's column: its numbers are decimal texts, kept whole in float64 (or an integer
// type wide enough for Iw, and text for an Iw wider than int64 always holds); scaled ones are
// float64.
ValueType FromAsciiFits(const std::string& tform, const FitsColumnInfo& info) {
  const std::size_t at = tform.find_first_not_of(' ');
  if (at == std::string::npos || tform[at] == 'A') return ValueType::kText;
  const bool scaled = (!info.tscal.empty() && info.tscal != "1" && info.tscal != "1.0") ||
                      (!info.tzero.empty() && info.tzero != "0");
  if (tform[at] != 'I' || scaled) return ValueType::kFloat64;
  const long width = std::atol(tform.c_str() + at + 1);
  if (width <= 9) return ValueType::kInt32;
  return width <= 18 ? ValueType::kInt64 : ValueType::kText;
}

ValueType FromFits(const std::string& tform, const FitsColumnInfo& info) {
  if (info.ascii_table) return FromAsciiFits(tform, info);
  std::size_t at = 0;
  while (at < tform.size() && tform[at] >= '0' && tform[at] <= '9') ++at;
  if (at == tform.size()) return ValueType::kText;
  const char code = tform[at];
  const bool scaled = !info.tscal.empty() && info.tscal != "1" && info.tscal != "1.0";
  const bool integer = code == 'B' || code == 'I' || code == 'J' || code == 'K';
  if (integer && scaled) return ValueType::kFloat64;
  if (integer && !info.tzero.empty() && info.tzero != "0") {
    // Unsigned integers stored with an offset: the next wider signed type holds them.
    return code == 'K' ? ValueType::kText : ValueType::kInt64;
  }
  switch (code) {
    case 'B':
      return ValueType::kUint8;
    case 'I':
      return ValueType::kInt16;
    case 'J':
      return ValueType::kInt32;
    case 'K':
      return ValueType::kInt64;
    case 'E':
      return ValueType::kFloat32;
    case 'D':
      return ValueType::kFloat64;
    case 'L':
      return ValueType::kLogical;
    default:
      return ValueType::kText;
  }
}

ValueType FromNamed(const std::string& datatype) {
  static constexpr std::array<std::pair<std::string_view, ValueType>, 16> kNamed{{
      {"float32", ValueType::kFloat32},
      {"float", ValueType::kFloat32},
      {"float64", ValueType::kFloat64},
      {"double", ValueType::kFloat64},
      {"uint8", ValueType::kUint8},
      {"unsignedByte", ValueType::kUint8},
      {"int8", ValueType::kInt16},
      {"int16", ValueType::kInt16},
      {"short", ValueType::kInt16},
      {"uint16", ValueType::kInt32},
      {"int32", ValueType::kInt32},
      {"int", ValueType::kInt32},
      {"uint32", ValueType::kInt64},
      {"int64", ValueType::kInt64},
      {"long", ValueType::kInt64},
      {"bool", ValueType::kLogical},
  }};
  if (datatype == "boolean") return ValueType::kLogical;
  for (const auto& [name, type] : kNamed) {
    if (name == datatype) return type;
  }
  return ValueType::kText;
}

// The first byte of `text` that starts no UTF-8 character, or npos.
std::size_t FirstNonUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character character = DecodeUtf8(text.substr(at));
    if (!character.valid) return at;
    at += character.length;
  }
  return std::string_view::npos;
}

// A column's name, unit or UCD as a YAML scalar, or false with `error` when it is no text that
// YAML can hold.
bool AppendYaml(std::string_view what, std::size_t column, std::string_view name,
                std::string_view text, std::string& out, std::string& error) {
  if (const std::optional<std::string> scalar = YamlScalar(text)) {
    out += *scalar;
    return true;
  }
  const std::size_t at = FirstNonUtf8(text);
  static constexpr std::string_view kHex = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(text[at]);
  error = "column " + std::to_string(column + 1) + ", " + QuoteText(name) + ": its " +
          std::string(what) + " is not UTF-8 text (byte " + std::to_string(at + 1) + ", 0x" +
          kHex[byte >> 4] + kHex[byte & 0xF] +
          "), which an ECSV header cannot hold; --to csv or --to tsv write it as it stands";
  return false;
}

}  // namespace

ValueType TypeOf(const OutputColumn& output) {
  if (output.is_result) return ValueType::kFloat64;
  const ColumnOrigin& origin = output.origin;
  if (!origin.not_a_number.empty()) {
    return origin.not_a_number == "a logical" ? ValueType::kLogical : ValueType::kText;
  }
  switch (origin.format) {
    case TableFormat::kFits:
      return FromFits(output.column.datatype, origin.fits);
    case TableFormat::kVotable:
    case TableFormat::kEcsv:
    case TableFormat::kTsv:  // typed by VizieR's "#Column" lines
      return FromNamed(output.column.datatype);
    default:
      return ValueType::kText;
  }
}

std::string EcsvDatatype(ValueType type) {
  return std::string(Names(type).ecsv);
}

std::string_view EcsvLogicalText(std::string_view text) {
  std::string lower;
  for (const char c : text) {
    if (c != ' ') lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (lower == "t" || lower == "true" || lower == "1") return "True";
  if (lower == "f" || lower == "false" || lower == "0") return "False";
  return "";
}

VotableOutputField VotableField(const OutputColumn& output) {
  if (output.origin.format == TableFormat::kVotable && !output.origin.votable.attributes.empty()) {
    return output.origin.votable;
  }
  TableColumn column = output.column;
  const ValueType type = TypeOf(output);
  column.datatype = type == ValueType::kText ? "" : std::string(Names(type).votable);
  return FieldFromColumn(column);
}

std::size_t DeclaredTextWidth(const OutputColumn& output) {
  if (output.text_width > 0) return output.text_width;
  if (output.column.text_width > 0) return output.column.text_width;
  if (output.origin.format != TableFormat::kVotable) return 0;
  std::string_view datatype;
  std::string_view arraysize;
  for (const auto& [name, value] : output.origin.votable.attributes) {
    if (name == "datatype") datatype = value;
    if (name == "arraysize") arraysize = value;
  }
  if (datatype != "char" && datatype != "unicodeChar") return 0;
  if (arraysize.ends_with('*')) arraysize.remove_suffix(1);  // "12*": at most 12
  std::size_t characters = 0;
  const auto [end, problem] =
      std::from_chars(arraysize.data(), arraysize.data() + arraysize.size(), characters);
  // "*", none, or several dimensions ("10x3"): no width declared. A character of unicodeChar
  // (UCS-2) takes at most three bytes of UTF-8.
  if (problem != std::errc() || end != arraysize.data() + arraysize.size()) return 0;
  return characters > kMostDeclaredTextWidth / 3 ? 0 : characters * (datatype == "char" ? 1 : 3);
}

FitsOutputColumn FitsColumn(const OutputColumn& output, std::size_t longest_seen) {
  // A binary table's column keeps its keywords; an ASCII table's is written by its values' type,
  // its cells being scaled already.
  if (output.origin.format == TableFormat::kFits && !output.origin.fits.ascii_table) {
    return FitsOutputColumn{output.column, output.origin.fits};
  }
  FitsOutputColumn fits{output.column, {}, output.origin.votable.description};
  const ValueType type = TypeOf(output);
  if (type == ValueType::kText) {
    const std::size_t width = std::max({DeclaredTextWidth(output), longest_seen, std::size_t{1}});
    fits.column.datatype = std::to_string(width) + "A";
  } else {
    fits.column.datatype = std::string(Names(type).fits);
    fits.keywords.tnull = std::string(Names(type).tnull);
  }
  return fits;
}

bool EcsvHeaderText(const std::vector<OutputColumn>& columns, std::string& text,
                    std::string& error) {
  text = "# %ECSV 1.0\n# ---\n# datatype:\n";
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const OutputColumn& output = columns[k];
    const TableColumn& column = output.column;
    text += "# - {name: ";
    if (!AppendYaml("name", k, column.name, column.name, text, error)) return false;
    if (!column.unit.empty()) {
      text += ", unit: ";
      if (!AppendYaml("unit", k, column.name, column.unit, text, error)) return false;
    }
    text += ", datatype: " + EcsvDatatype(TypeOf(output));
    if (!column.ucd.empty()) {
      text += ", meta: {ucd: ";
      if (!AppendYaml("UCD", k, column.name, column.ucd, text, error)) return false;
      text += "}";
    }
    text += "}\n";
  }
  text += "# delimiter: ','\n# schema: astropy-2.0\n";
  // The line of names, the first of the table: a first name that starts with '#' is quoted,
  // or it would be taken for one more line of the header.
  CsvBuffer names;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    const std::string_view name = columns[k].column.name;
    if (k > 0) names.AppendRaw(',');
    char* out = names.Reserve(CsvBuffer::CellRoom(name.size()));
    names.Commit(k == 0 ? CsvBuffer::PutLineStartCell(out, name) : CsvBuffer::PutCell(out, name));
  }
  names.AppendRaw('\n');
  text += names.view();
  return true;
}

}  // namespace rimag::cli
