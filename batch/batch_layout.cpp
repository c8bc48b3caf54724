#include "batch/batch_layout.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "calc/escaped_text.h"
#include "calc/field_map.h"
#include "calc/field_store.h"

namespace rimag::cli {

namespace {

// An input field, and the names (lower case, no blanks) that give it.
struct NamedField {
  int field;
  std::string_view name;  // as messages and --column name it
  CatalogueKind kind;
  std::vector<std::string> names;
};

// Today's names, VizieR's (Vmag, Bmag, B-V), and for pairs the same with the star's number
// after them, VizieR's also after an underscore (Vmag_1).
std::vector<NamedField> InputFields() {
  std::vector<NamedField> fields{
      {kStar1.v, "V", CatalogueKind::kSingleStar, {"v", "vmag"}},
      {kStar1.b, "B", CatalogueKind::kSingleStar, {"b", "bmag"}},
      {kStar1.b_minus_v, "B-V", CatalogueKind::kSingleStar, {"b-v", "bv"}},
  };
  const struct {
    StarColumn star;
    std::string_view number;
    std::array<std::string_view, 3> names;
  } stars[] = {{kStar1, "1", {"V1", "B1", "B-V1"}}, {kStar2, "2", {"V2", "B2", "B-V2"}}};
  for (const auto& star : stars) {
    const std::string n(star.number);
    fields.push_back({star.star.v, star.names[0], CatalogueKind::kPair, {"v" + n, "vmag" + n, "vmag_" + n}});
    fields.push_back({star.star.b, star.names[1], CatalogueKind::kPair, {"b" + n, "bmag" + n, "bmag_" + n}});
    fields.push_back({star.star.b_minus_v, star.names[2], CatalogueKind::kPair,
                      {"b-v" + n, "bv" + n, "b-v_" + n}});
  }
  return fields;
}

constexpr std::string_view kUcdV = "phot.mag;em.opt.V";
constexpr std::string_view kUcdB = "phot.mag;em.opt.B";
constexpr std::string_view kUcdBV = "phot.color;em.opt.B;em.opt.V";
constexpr std::string_view kUcdR = "phot.mag;em.opt.R";
constexpr std::string_view kUcdI = "phot.mag;em.opt.I";
constexpr std::string_view kUcdU = "phot.mag;em.opt.U";

constexpr std::array<ResultColumn, 8> kSingleStarResults{{
    {"B_out", kStar1.b, kUcdB},
    {"BV_out", kStar1.b_minus_v, kUcdBV},
    {"R", kStar1.r, kUcdR},
    {"I", kStar1.i, kUcdI},
    {"Rc", kStar1.rc, kUcdR},
    {"IcVI", kStar1.ic_vi, kUcdI},
    {"U", kStar1.u, kUcdU},
    {"Ic236", kStar1.ic236, kUcdI},
}};

constexpr std::array<ResultColumn, 23> kPairResults{{
    {"star1_B", kStar1.b, kUcdB},
    {"star1_BV", kStar1.b_minus_v, kUcdBV},
    {"star1_R", kStar1.r, kUcdR},
    {"star1_I", kStar1.i, kUcdI},
    {"star1_Ic236", kStar1.ic236, kUcdI},
    {"star1_IcVI", kStar1.ic_vi, kUcdI},
    {"star1_Rc", kStar1.rc, kUcdR},
    {"star1_U", kStar1.u, kUcdU},
    {"star2_B", kStar2.b, kUcdB},
    {"star2_BV", kStar2.b_minus_v, kUcdBV},
    {"star2_R", kStar2.r, kUcdR},
    {"star2_I", kStar2.i, kUcdI},
    {"star2_Ic236", kStar2.ic236, kUcdI},
    {"star2_IcVI", kStar2.ic_vi, kUcdI},
    {"star2_Rc", kStar2.rc, kUcdR},
    {"star2_U", kStar2.u, kUcdU},
    {"combined_V", kCombined.v, kUcdV},
    {"combined_B", kCombined.b, kUcdB},
    {"combined_R", kCombined.r, kUcdR},
    {"combined_I", kCombined.i, kUcdI},
    {"combined_IcVI", kCombined.ic_vi, kUcdI},
    {"combined_Rc", kCombined.rc, kUcdR},
    {"combined_U", kCombined.u, kUcdU},
}};

// The input fields whose column may be missing, as messages name them.
struct OptionalInput {
  int field;
  std::string_view name;
  std::string_view other_name;  // empty when there is none
};

constexpr std::array<OptionalInput, 2> kSingleStarOptional{{
    {kStar1.b, "B", ""},
    {kStar1.b_minus_v, "B-V", "BV"},
}};
constexpr std::array<OptionalInput, 4> kPairOptional{{
    {kStar1.b, "B1", ""},
    {kStar1.b_minus_v, "B-V1", "BV1"},
    {kStar2.b, "B2", ""},
    {kStar2.b_minus_v, "B-V2", "BV2"},
}};

constexpr std::string_view kErrorColumn = "error";

// Header names compare case-insensitively with blanks ignored.
std::string Normalised(std::string_view name) {
  std::string normalised;
  for (const char c : name) {
    if (c == ' ' || c == '\t') continue;
    normalised += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return normalised;
}

LayoutOrError Refused(std::string error) {
  return {std::nullopt, std::move(error), {}};
}

// A UCD's words, lower case: UCDs compare case-insensitively.
std::vector<std::string> UcdWords(std::string_view ucd) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : ucd) {
    if (c == ';') {
      words.push_back(word);
      word.clear();
    } else if (c != ' ') {
      word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  words.push_back(word);
  return words;
}

// The single-star field that a column's UCD says it holds, or kNoField. An error, a
// variance or any other statistic of a magnitude (stat.error;phot.mag;em.opt.V) is none, nor
// is a column whose name says it is one (e_Vmag, Vmag_err).
int FieldOfUcd(const TableColumn& column) {
  const std::string name = Normalised(column.name);
  if (name.starts_with("e_") || name.ends_with("err") || name.ends_with("error")) return kNoField;
  const std::vector<std::string> words = UcdWords(column.ucd);
  auto has = [&words](std::string_view wanted) {
    return std::find(words.begin(), words.end(), wanted) != words.end();
  };
  for (const std::string& word : words) {
    if (word.starts_with("stat.")) return kNoField;
  }
  if (words[0] == "phot.mag" && has("em.opt.v") && !has("em.opt.b")) return kStar1.v;
  if (words[0] == "phot.mag" && has("em.opt.b") && !has("em.opt.v")) return kStar1.b;
  if (words[0] == "phot.color" && has("em.opt.b") && has("em.opt.v")) return kStar1.b_minus_v;
  return kNoField;
}

// Why a column of this type holds no one number, or "" when it may: FITS' TFORMn (a count above
// 1, A, L, X, C, M, P, Q), and the complex and logical types of VOTable and ECSV. Text columns
// of VOTable and ECSV are read as text, as CSV's are.
std::string NotOneNumber(std::string_view type) {
  if (type.empty()) return {};
  if (type == "floatComplex" || type == "doubleComplex" || type.starts_with("complex")) {
    return "complex";
  }
  if (type == "boolean" || type == "bool") return "a logical";
  std::size_t digits = 0;
  while (digits < type.size() && type[digits] >= '0' && type[digits] <= '9') ++digits;
  if (digits == type.size() || type[digits] < 'A' || type[digits] > 'Z') return {};
  const std::string_view count = type.substr(0, digits);
  switch (type[digits]) {
    case 'A': return "a string";
    case 'L': return "a logical";
    case 'X': return "a bit field";
    case 'C':
    case 'M': return "complex";
    case 'P':
    case 'Q': return "a variable-length array";
    default: break;
  }
  if (!count.empty() && count != "1") return "an array of " + std::string(count) + " elements";
  return {};
}

// A header name, a mapping or a type from the file, in double quotes and escaped as every text
// in a message is: a name cannot forge a message line or reach the terminal as a control.
std::string Quoted(std::string_view text) {
  return QuoteText(text, kWholeText);
}

// Two columns that give one field, and how to choose.
std::string Conflict(std::string_view field, const std::vector<std::string>& names, bool by_ucd) {
  std::string message = "the columns " + Quoted(names[0]) + " and " + Quoted(names[1]) +
                        " give the same input, " + std::string(field);
  if (by_ucd) message += " (by their UCD)";
  return message + "; choose one with --column " + std::string(field) + "=" +
         EscapeControlCharacters(names[0]) + " or --column " + std::string(field) + "=" +
         EscapeControlCharacters(names[1]);
}

const char* const kFieldList =
    "single stars: V, B, B-V; pairs: V1, B1, B-V1, V2, B2, B-V2";

}  // namespace

std::string BatchLayout::ColumnName(int field) const {
  for (const InputColumn& input : inputs) {
    if (input.field == field) return ShownHeader(input.column);
  }
  for (const ResultColumn& result : results) {
    if (result.field == field) return std::string(result.name);
  }
  return "Text" + std::to_string(field);
}

std::string BatchLayout::ShownHeader(std::size_t column) const {
  return EscapeControlCharacters(header[column]);
}

bool BatchLayout::IsInput(int field) const {
  return std::any_of(inputs.begin(), inputs.end(),
                     [field](const InputColumn& input) { return input.field == field; });
}

std::vector<std::string_view> ResultColumnNames(CatalogueKind kind) {
  std::vector<std::string_view> names;
  if (kind == CatalogueKind::kPair) {
    for (const ResultColumn& result : kPairResults) names.push_back(result.name);
  } else {
    for (const ResultColumn& result : kSingleStarResults) names.push_back(result.name);
  }
  return names;
}

LayoutOrError PlanBatchLayout(const std::vector<TableColumn>& columns,
                              const std::vector<ColumnMapping>& mappings, bool with_error_column,
                              const std::vector<std::string>& not_a_number) {
  std::vector<std::string> header;
  std::vector<std::string> normalised;
  header.reserve(columns.size());
  normalised.reserve(columns.size());
  for (const TableColumn& column : columns) {
    header.push_back(column.name);
    normalised.push_back(Normalised(column.name));
  }
  const std::vector<NamedField> fields = InputFields();

  // The columns mapped by hand, by field.
  std::map<int, std::size_t> column_of_field;
  std::optional<CatalogueKind> mapped_kind;
  for (const ColumnMapping& mapping : mappings) {
    const std::string option = "--column " + mapping.field + "=" + mapping.column;
    const std::string field_name = Normalised(mapping.field);
    const auto field = std::find_if(fields.begin(), fields.end(), [&](const NamedField& f) {
      // B-V also as BV.
      return Normalised(f.name) == field_name ||
             (f.name.starts_with("B-V") && f.names[1] == field_name);
    });
    if (field == fields.end()) {
      return Refused(option + ": " + Quoted(mapping.field) + " is no input field (" + kFieldList +
                     ")");
    }
    if (mapped_kind && *mapped_kind != field->kind) {
      return Refused(option + ": a catalogue holds single stars (V, B, B-V) or pairs (V1, B1, "
                     "B-V1, V2, B2, B-V2), and the --column options name fields of both");
    }
    mapped_kind = field->kind;
    auto column = std::find(header.begin(), header.end(), mapping.column);
    if (column == header.end()) {
      column = std::find(normalised.begin(), normalised.end(), Normalised(mapping.column)) -
               normalised.begin() + header.begin();
    }
    if (column == header.end()) {
      return Refused(option + ": the header has no column " + Quoted(mapping.column));
    }
    const auto place = static_cast<std::size_t>(column - header.begin());
    for (const auto& [other_field, other_column] : column_of_field) {
      if (other_field == field->field) {
        return Refused(option + ": " + std::string(field->name) + " is mapped twice");
      }
      if (other_column == place) {
        return Refused(option + ": the column " + Quoted(header[place]) +
                       " is mapped to two fields");
      }
    }
    column_of_field.emplace(field->field, place);
  }

  auto named = [&](const NamedField& field) {
    std::vector<std::size_t> found;
    for (std::size_t column = 0; column < normalised.size(); ++column) {
      if (std::find(field.names.begin(), field.names.end(), normalised[column]) !=
          field.names.end()) {
        found.push_back(column);
      }
    }
    return found;
  };
  auto by_ucd = [&](int wanted) {
    std::vector<std::size_t> found;
    for (std::size_t column = 0; column < columns.size(); ++column) {
      if (FieldOfUcd(columns[column]) == wanted) found.push_back(column);
    }
    return found;
  };

  CatalogueKind kind = CatalogueKind::kSingleStar;
  if (mapped_kind) {
    kind = *mapped_kind;
  } else {
    const bool single = !named(fields[0]).empty();
    const bool pair = !named(fields[3]).empty();
    if (single && pair) {
      return Refused(
          "the header has both a V and a V1 column; a catalogue holds single stars (V, B, "
          "B-V) or pairs (V1, B1, B-V1, V2, B2, B-V2), not both");
    }
    if (!single && !pair && by_ucd(kStar1.v).empty()) {
      LayoutOrError refused = Refused(
          "the header has neither a V column (single stars: V, B, B-V) nor a V1 column "
          "(pairs: V1, B1, B-V1, V2, B2, B-V2); name the columns with --column, e.g. "
          "--column V=mag");
      refused.no_v_column = true;
      return refused;
    }
    kind = pair ? CatalogueKind::kPair : CatalogueKind::kSingleStar;
  }
  const bool pair = kind == CatalogueKind::kPair;

  auto taken = [&](std::size_t column) {
    for (const auto& entry : column_of_field) {
      if (entry.second == column) return true;
    }
    return false;
  };
  // By name, then (a single star's fields only: a UCD does not say which star) by UCD.
  for (const bool ucd : {false, true}) {
    if (ucd && pair) break;
    for (const NamedField& field : fields) {
      if (field.kind != kind || column_of_field.contains(field.field)) continue;
      std::vector<std::string> names;
      std::size_t found = 0;
      for (const std::size_t column : ucd ? by_ucd(field.field) : named(field)) {
        if (taken(column)) continue;
        names.push_back(header[column]);
        found = column;
      }
      if (names.size() > 1) return Refused(Conflict(field.name, names, ucd));
      if (names.size() == 1) column_of_field.emplace(field.field, found);
    }
  }

  BatchLayout layout;
  layout.kind = kind;
  layout.columns = columns;
  layout.header = header;
  layout.error_column = with_error_column;
  for (const auto& [field, column] : column_of_field) layout.inputs.push_back({field, column});
  std::sort(layout.inputs.begin(), layout.inputs.end(),
            [](const InputColumn& a, const InputColumn& b) { return a.column < b.column; });
  if (pair) {
    layout.stars = {{kStar1.v, kStar1.b, kStar1.b_minus_v, "V1", "B1", "B-V1"},
                    {kStar2.v, kStar2.b, kStar2.b_minus_v, "V2", "B2", "B-V2"}};
  } else {
    layout.stars = {{kStar1.v, kStar1.b, kStar1.b_minus_v, "V", "B", "B-V"}};
  }
  for (const StarInputs& star : layout.stars) {
    if (column_of_field.contains(star.v)) continue;
    if (star.v == kStar2.v && column_of_field.contains(kStar1.v)) {
      return Refused(
          "the header has a V1 column but no V2 column; a catalogue of pairs needs both (V1, "
          "B1, B-V1, V2, B2, B-V2)");
    }
    LayoutOrError refused = Refused("the header has no " + std::string(star.v_name) +
                                    " column; name it with --column " +
                                    std::string(star.v_name) + "=...");
    refused.no_v_column = true;
    return refused;
  }
  for (const InputColumn& input : layout.inputs) {
    const TableColumn& column = columns[input.column];
    const std::string why = input.column < not_a_number.size() && !not_a_number[input.column].empty()
                                ? not_a_number[input.column]
                                : NotOneNumber(column.datatype);
    if (!why.empty()) {
      return Refused("the column " + Quoted(column.name) + " of type " +
                     EscapeControlCharacters(column.datatype) +
                     " holds " + why + ", not one number a row: it cannot be a magnitude");
    }
  }
  std::vector<std::string> warnings;
  const auto optional =
      pair ? std::vector<OptionalInput>(kPairOptional.begin(), kPairOptional.end())
           : std::vector<OptionalInput>(kSingleStarOptional.begin(), kSingleStarOptional.end());
  for (const OptionalInput& input : optional) {
    if (column_of_field.contains(input.field)) continue;
    std::string column(input.name);
    if (!input.other_name.empty()) column += " (or " + std::string(input.other_name) + ")";
    warnings.push_back("warning: no " + column + " column: every row's " + std::string(input.name) +
                       " is the initial text \"" + std::string(InitialText(input.field)) + "\"");
  }

  if (pair) {
    layout.results.assign(kPairResults.begin(), kPairResults.end());
  } else {
    layout.results.assign(kSingleStarResults.begin(), kSingleStarResults.end());
  }
  std::vector<std::string_view> added;
  for (const ResultColumn& result : layout.results) added.push_back(result.name);
  if (with_error_column) added.push_back(kErrorColumn);
  for (const std::string_view name : added) {
    for (std::size_t column = 0; column < normalised.size(); ++column) {
      if (normalised[column] == Normalised(name)) {
        return Refused("the input column " + Quoted(header[column]) +
                       " has the name of the result column \"" + std::string(name) +
                       "\"; rename it");
      }
    }
  }
  return {std::move(layout), {}, std::move(warnings)};
}

}  // namespace rimag::cli
