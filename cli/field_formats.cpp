#include "cli/field_formats.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "calc/escaped_text.h"
#include "calc/field_map.h"
#include "calc/utf8_character.h"
#include "cli/display_width.h"

namespace rimag::cli {

namespace {

void Pad(std::ostream& out, std::string_view text, std::size_t width) {
  out << text;
  for (std::size_t w = DisplayWidth(text); w < width; ++w) out << ' ';
}

// The window as a table: its rows down the left, the columns "Star 1", "Star 2" and "合成等級",
// aligned by display width, texts escaped, no blanks at the end of a line.
void PrintGrid(const FieldStore& store, std::ostream& out) {
  std::array<std::array<std::string, 3>, kFieldRows.size()> cells;
  std::size_t label_width = 0;
  std::array<std::size_t, 3> widths{};
  for (std::size_t c = 0; c < 3; ++c) widths[c] = DisplayWidth(kColumnNames[c]);
  for (std::size_t r = 0; r < kFieldRows.size(); ++r) {
    label_width = std::max(label_width, DisplayWidth(kFieldRows[r].quantity));
    for (std::size_t c = 0; c < 3; ++c) {
      const int field = kFieldRows[r].fields[c];
      cells[r][c] = field == kNoField ? "" : EscapeControlCharacters(store.GetText(field));
      widths[c] = std::max(widths[c], DisplayWidth(cells[r][c]));
    }
  }
  constexpr std::string_view kGap = "  ";
  // A line ends with its last text that is not empty: no blanks after it.
  auto print_line = [&](std::string_view label, const auto& texts) {
    std::size_t shown = texts.size();
    while (shown > 0 && std::string_view(texts[shown - 1]).empty()) --shown;
    if (shown == 0) {
      out << label << '\n';
      return;
    }
    Pad(out, label, label_width);
    for (std::size_t c = 0; c < shown; ++c) {
      out << kGap;
      if (c + 1 < shown) {
        Pad(out, texts[c], widths[c]);
      } else {
        out << texts[c];
      }
    }
    out << '\n';
  };
  print_line("", kColumnNames);
  for (std::size_t r = 0; r < kFieldRows.size(); ++r) print_line(kFieldRows[r].quantity, cells[r]);
}

// Exactly 25 lines "Text<n>=<text>", texts escaped.
void PrintFields(const FieldStore& store, std::ostream& out) {
  for (int field = 1; field <= kFieldCount; ++field) {
    out << "Text" << field << '=' << EscapeControlCharacters(store.GetText(field)) << '\n';
  }
}

// `text` as a JSON string: quotes, backslashes and control characters escaped, and any byte that
// is not part of valid UTF-8 replaced by U+FFFD so that the output stays valid JSON.
void WriteJsonString(std::string_view text, std::ostream& out) {
  out << '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '"' || byte == '\\') {
      out << '\\' << static_cast<char>(byte);
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out << escape;
    } else if (byte >= 0x80) {
      const Utf8Character character = DecodeUtf8(text.substr(i));
      if (character.valid) {
        out << text.substr(i, character.length);
      } else {
        out << "\\ufffd";
      }
      i += character.length;
      continue;
    } else {
      out << static_cast<char>(byte);
    }
    ++i;
  }
  out << '"';
}

// One JSON object keyed "Text1" to "Text25".
void PrintJson(const FieldStore& store, std::ostream& out) {
  out << "{\n";
  for (int field = 1; field <= kFieldCount; ++field) {
    out << "  \"Text" << field << "\": ";
    WriteJsonString(store.GetText(field), out);
    out << (field < kFieldCount ? ",\n" : "\n");
  }
  out << "}\n";
}

}  // namespace

void PrintFieldsAs(FieldFormat format, const FieldStore& store, std::ostream& out) {
  switch (format) {
    case FieldFormat::kGrid:
      PrintGrid(store, out);
      return;
    case FieldFormat::kFields:
      PrintFields(store, out);
      return;
    case FieldFormat::kJson:
      PrintJson(store, out);
      return;
  }
}

}  // namespace rimag::cli
