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

// The bands of an input field, as names give them.
enum class Band { kV, kB, kBMinusV };

// An input field: its band and its star's number (0 for a single star, 1 or 2 in a pair).
struct NamedField {
  int field;
  std::string_view name;  // as messages and --column name it
  CatalogueKind kind;
  Band band;
  int star;
};

const std::array<NamedField, 9> kInputFields{{
    {kStar1.v, "V", CatalogueKind::kSingleStar, Band::kV, 0},
    {kStar1.b, "B", CatalogueKind::kSingleStar, Band::kB, 0},
    {kStar1.b_minus_v, "B-V", CatalogueKind::kSingleStar, Band::kBMinusV, 0},
    {kStar1.v, "V1", CatalogueKind::kPair, Band::kV, 1},
    {kStar1.b, "B1", CatalogueKind::kPair, Band::kB, 1},
    {kStar1.b_minus_v, "B-V1", CatalogueKind::kPair, Band::kBMinusV, 1},
    {kStar2.v, "V2", CatalogueKind::kPair, Band::kV, 2},
    {kStar2.b, "B2", CatalogueKind::kPair, Band::kB, 2},
    {kStar2.b_minus_v, "B-V2", CatalogueKind::kPair, Band::kBMinusV, 2},
}};

char LowerCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// What a header name says a column holds, by the names catalogues use: V, Vmag, B, Bmag, B-V,
// BV, B_V, (B-V), B−V with the minus sign U+2212, each also with a star's number after it,
// alone or after _ or -. Blanks are ignored, and case but for the single letters, which match
// with their case: "b" is a galactic latitude or an impact parameter as often as a magnitude.
struct NameReading {
  Band band;
  int star;
};
std::optional<NameReading> ReadFieldName(std::string_view name) {
  std::string text;
  for (std::size_t k = 0; k < name.size(); ++k) {
    if (name[k] == ' ' || name[k] == '\t') continue;
    if (name.substr(k, 3) == "\xE2\x88\x92") {
      text += '-';
      k += 2;
      continue;
    }
    text += name[k];
  }
  int star = 0;
  if (text.size() > 1 && (text.back() == '1' || text.back() == '2')) {
    star = text.back() - '0';
    text.pop_back();
    if (text.size() > 1 && (text.back() == '_' || text.back() == '-')) text.pop_back();
  }
  const bool in_parentheses = text.size() > 2 && text.front() == '(' && text.back() == ')';
  if (in_parentheses) text = text.substr(1, text.size() - 2);
  std::string lower;
  for (const char c : text) lower += LowerCase(c);
  if (lower == "b-v" || lower == "b_v" || lower == "bv") return NameReading{Band::kBMinusV, star};
  if (in_parentheses) return std::nullopt;
  if (text == "V" || lower == "vmag") return NameReading{Band::kV, star};
  if (text == "B" || lower == "bmag") return NameReading{Band::kB, star};
  return std::nullopt;
}

constexpr std::string_view kUcdV = "phot.mag;em.opt.V";
constexpr std::string_view kUcdB = "phot.mag;em.opt.B";
constexpr std::string_view kUcdBV = "phot.color;em.opt.B;em.opt.V";
constexpr std::string_view kUcdR = "phot.mag;em.opt.R";
constexpr std::string_view kUcdI = "phot.mag;em.opt.I";
constexpr std::string_view kUcdU = "phot.mag;em.opt.U";

// A result column as the tables below give it, before any prefix.
struct ResultSpec {
  std::string_view name;
  int field;
  std::string_view ucd;
};

constexpr std::array<ResultSpec, 8> kSingleStarResults{{
    {"B_out", kStar1.b, kUcdB},
    {"BV_out", kStar1.b_minus_v, kUcdBV},
    {"R", kStar1.r, kUcdR},
    {"I", kStar1.i, kUcdI},
    {"Rc", kStar1.rc, kUcdR},
    {"IcVI", kStar1.ic_vi, kUcdI},
    {"U", kStar1.u, kUcdU},
    {"Ic236", kStar1.ic236, kUcdI},
}};

constexpr std::array<ResultSpec, 23> kPairResults{{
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

constexpr std::string_view kErrorColumn = "error";

// Header names compare case-insensitively with blanks ignored.
std::string Normalised(std::string_view name) {
  std::string normalised;
  for (const char c : name) {
    if (c == ' ' || c == '\t') continue;
    normalised += LowerCase(c);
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
      word += LowerCase(c);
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

// Why a column's unit or UCD says it is no magnitude nor colour, or "" when nothing says so: a
// unit other than mag (none, or VizieR's "---" for none, is no veto), or a UCD whose first word
// is a position or an angle, a flux, an error or other statistic, or a time, in the words of
// either UCD generation (pos.galactic.lat, POS_GAL_LAT).
std::string NotAMagnitude(const TableColumn& column) {
  std::string unit;
  for (const char c : column.unit) {
    if (c != ' ') unit += LowerCase(c);
  }
  if (!unit.empty() && unit != "mag" && unit.find_first_not_of('-') != std::string::npos) {
    return "its unit is " + QuoteText(column.unit, kWholeText) + ", not mag";
  }
  const struct {
    std::string_view prefix;
    std::string_view what;
  } kVetoes[] = {
      {"pos", "a position or an angle"},
      {"phys.angsize", "an angle"},
      {"phot.flux", "a flux"},
      {"phot_flux", "a flux"},
      {"stat", "an error or other statistic"},
      {"error", "an error"},
      {"time", "a time"},
  };
  // The first word says what the value is; the others qualify it ("phot.mag;stat.mean" is a
  // magnitude, "stat.error;phot.mag" an error).
  const std::string word = UcdWords(column.ucd).front();
  for (const auto& veto : kVetoes) {
    if (!word.starts_with(veto.prefix)) continue;
    const std::size_t end = veto.prefix.size();
    // A whole word or the start of one: "pos.eq.ra", "POS_GAL_LAT", but not "posture".
    if (word.size() == end || word[end] == '.' || word[end] == '_' ||
        veto.prefix.find_first_of("._") != std::string_view::npos) {
      return "its UCD " + QuoteText(column.ucd, kWholeText) + " says it is " +
             std::string(veto.what);
    }
  }
  return {};
}

// Why a column of this type holds no one number, or "" when it may: FITS' TFORMn (a count above
// 1, L, X, C, M, P, Q), and the complex and logical types of VOTable and ECSV. Text columns
// of every format (FITS' A, VOTable's char, ECSV's string) are read as text, as CSV's are.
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
    case 'A':
      return {};
    case 'L':
      return "a logical";
    case 'X':
      return "a bit field";
    case 'C':
    case 'M':
      return "complex";
    case 'P':
    case 'Q':
      return "a variable-length array";
    default:
      break;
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

// The header's names for a message, at most the first 20.
std::string ShownColumns(const std::vector<std::string>& header) {
  constexpr std::size_t kShown = 20;
  std::string text = header.size() == 1 ? "its column: " : "its columns: ";
  for (std::size_t k = 0; k < header.size() && k < kShown; ++k) {
    if (k > 0) text += ", ";
    text += Quoted(header[k]);
  }
  if (header.size() > kShown) text += " and " + std::to_string(header.size() - kShown) + " more";
  return text;
}

const char* const kFieldList = "single stars: V, B, B-V; pairs: V1, B1, B-V1, V2, B2, B-V2";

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
    for (const ResultSpec& result : kPairResults) names.push_back(result.name);
  } else {
    for (const ResultSpec& result : kSingleStarResults) names.push_back(result.name);
  }
  return names;
}

LayoutOrError PlanBatchLayout(const std::vector<TableColumn>& columns,
                              const std::vector<ColumnMapping>& mappings, bool with_error_column,
                              const std::vector<std::string>& not_a_number,
                              const LayoutChoices& choices) {
  std::vector<std::string> header;
  std::vector<std::string> normalised;
  header.reserve(columns.size());
  normalised.reserve(columns.size());
  for (const TableColumn& column : columns) {
    header.push_back(column.name);
    normalised.push_back(Normalised(column.name));
  }

  // The columns mapped by hand, by field, and the fields said to have none.
  std::map<int, std::size_t> column_of_field;
  std::vector<int> no_column;
  std::optional<CatalogueKind> mapped_kind;
  for (const ColumnMapping& mapping : mappings) {
    const std::string option = "--column " + mapping.field + "=" + mapping.column;
    const std::string field_name = Normalised(mapping.field);
    const auto field =
        std::find_if(kInputFields.begin(), kInputFields.end(), [&](const NamedField& f) {
          // B-V also as BV.
          const std::string name = Normalised(f.name);
          return name == field_name ||
                 (f.band == Band::kBMinusV && "bv" + name.substr(3) == field_name);
        });
    if (field == kInputFields.end()) {
      return Refused(option + ": " + Quoted(mapping.field) + " is no input field (" + kFieldList +
                     ")");
    }
    if (mapped_kind && *mapped_kind != field->kind) {
      return Refused(option +
                     ": a catalogue holds single stars (V, B, B-V) or pairs (V1, B1, "
                     "B-V1, V2, B2, B-V2), and the --column options name fields of both");
    }
    mapped_kind = field->kind;
    const bool mapped_twice =
        column_of_field.contains(field->field) ||
        std::find(no_column.begin(), no_column.end(), field->field) != no_column.end();
    if (mapped_twice) return Refused(option + ": " + std::string(field->name) + " is mapped twice");
    if (mapping.column.empty() || mapping.column == "none") {
      if (field->band == Band::kV) {
        return Refused(option + ": every star needs its " + std::string(field->name) +
                       " column; only B and B-V may have none");
      }
      no_column.push_back(field->field);
      continue;
    }
    auto column = std::find(header.begin(), header.end(), mapping.column);
    if (column == header.end()) {
      column = std::find(normalised.begin(), normalised.end(), Normalised(mapping.column)) -
               normalised.begin() + header.begin();
    }
    if (column == header.end()) {
      return Refused(option + ": the header has no column " + Quoted(mapping.column));
    }
    const auto place = static_cast<std::size_t>(column - header.begin());
    for (const auto& entry : column_of_field) {
      if (entry.second == place) {
        return Refused(option + ": the column " + Quoted(header[place]) +
                       " is mapped to two fields");
      }
    }
    column_of_field.emplace(field->field, place);
  }

  // What each column's name gives, and why a column that a name or UCD gives cannot be one.
  std::vector<std::optional<NameReading>> name_readings;
  std::vector<std::string> vetoes;
  for (const TableColumn& column : columns) {
    name_readings.push_back(ReadFieldName(column.name));
    vetoes.push_back(NotAMagnitude(column));
  }
  std::vector<std::string> warnings;
  std::vector<std::size_t> vetoes_told;
  auto usable = [&](std::size_t column, std::string_view field) {
    if (vetoes[column].empty()) return true;
    if (std::find(vetoes_told.begin(), vetoes_told.end(), column) == vetoes_told.end()) {
      vetoes_told.push_back(column);
      warnings.push_back("warning: the column " + Quoted(header[column]) + " is not taken as " +
                         std::string(field) + ": " + vetoes[column] +
                         "; if it is one, say so with --column " + std::string(field) + "=" +
                         EscapeControlCharacters(header[column]));
    }
    return false;
  };
  auto named = [&](const NamedField& field) {
    std::vector<std::size_t> found;
    for (std::size_t column = 0; column < columns.size(); ++column) {
      const std::optional<NameReading>& reading = name_readings[column];
      if (reading && reading->band == field.band && reading->star == field.star &&
          usable(column, field.name)) {
        found.push_back(column);
      }
    }
    return found;
  };
  auto by_ucd = [&](int wanted, std::string_view field) {
    std::vector<std::size_t> found;
    for (std::size_t column = 0; column < columns.size(); ++column) {
      if (FieldOfUcd(columns[column]) == wanted && usable(column, field)) found.push_back(column);
    }
    return found;
  };

  CatalogueKind kind = CatalogueKind::kSingleStar;
  if (mapped_kind) {
    kind = *mapped_kind;
  } else {
    const bool single = !named(kInputFields[0]).empty();
    const bool pair = !named(kInputFields[3]).empty();
    if (single && pair) {
      return Refused(
          "the header has both a V and a V1 column; a catalogue holds single stars (V, B, "
          "B-V) or pairs (V1, B1, B-V1, V2, B2, B-V2), not both");
    }
    if (!single && !pair && by_ucd(kStar1.v, "V").empty()) {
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
  auto settled = [&](int field) {
    return column_of_field.contains(field) ||
           std::find(no_column.begin(), no_column.end(), field) != no_column.end();
  };
  // By name, then (a single star's fields only: a UCD does not say which star) by UCD.
  for (const bool ucd : {false, true}) {
    if (ucd && pair) break;
    for (const NamedField& field : kInputFields) {
      if (field.kind != kind || settled(field.field)) continue;
      std::vector<std::string> names;
      std::size_t found = 0;
      for (const std::size_t column : ucd ? by_ucd(field.field, field.name) : named(field)) {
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
    LayoutOrError refused =
        Refused("the header has no " + std::string(star.v_name) +
                " column; name it with --column " + std::string(star.v_name) + "=...");
    refused.no_v_column = true;
    return refused;
  }
  for (const InputColumn& input : layout.inputs) {
    const TableColumn& column = columns[input.column];
    const std::string why =
        input.column < not_a_number.size() && !not_a_number[input.column].empty()
            ? not_a_number[input.column]
            : NotOneNumber(column.datatype);
    if (!why.empty()) {
      return Refused("the column " + Quoted(column.name) + " of type " +
                     EscapeControlCharacters(column.datatype) + " holds " + why +
                     ", not one number a row: it cannot be a magnitude");
    }
  }
  auto add_results = [&](const auto& specs) {
    for (const ResultSpec& spec : specs) {
      layout.results.push_back(
          {choices.results_prefix + std::string(spec.name), spec.field, spec.ucd});
    }
  };
  if (pair) {
    add_results(kPairResults);
  } else {
    add_results(kSingleStarResults);
  }
  layout.error_column_name = choices.results_prefix + std::string(kErrorColumn);
  std::vector<std::string> added;
  for (const ResultColumn& result : layout.results) added.push_back(result.name);
  if (with_error_column) added.push_back(layout.error_column_name);
  for (const std::string& name : added) {
    for (std::size_t column = 0; column < normalised.size(); ++column) {
      if (normalised[column] == Normalised(name)) {
        return Refused("the input column " + Quoted(header[column]) +
                       " has the name of the result column " + Quoted(name) +
                       "; rename it, or put a prefix before the result columns' names with "
                       "--results-prefix, e.g. --results-prefix rimag_");
      }
    }
  }
  // A star's colour from its B or its B-V; with neither, every B-V would be 0, which is no
  // measurement: refused unless asked for.
  for (const StarInputs& star : layout.stars) {
    if (settled(star.b) || settled(star.b_minus_v)) continue;
    const std::string b(star.b_name);
    const std::string b_minus_v(star.b_minus_v_name);
    if (!choices.empty_as_initial) {
      const std::string ways =
          "name the colour with --column " + b_minus_v + "=COLUMN or --column " + b +
          "=COLUMN, or compute every star with B-V 0 with --column " + b_minus_v + "=none";
      return Refused("the header has neither a " + b + " nor a " + b_minus_v + " column (" +
                     ShownColumns(header) + "); " + ways);
    }
    warnings.push_back("warning: no " + b + " or " + b_minus_v + " column: every row's " +
                       b_minus_v + " is the initial text \"" +
                       std::string(InitialText(star.b_minus_v)) + "\"");
  }

  return {std::move(layout), {}, std::move(warnings)};
}

}  // namespace rimag::cli
