#include "cli/field_formats.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "calc/utf8_character.h"
#include "cli/display_width.h"

namespace rimag::cli {

namespace {

constexpr int kNoBox = 0;

struct GridRow {
  std::string_view label;
  std::array<int, 3> fields;  // star 1, star 2, combined
};

// The window's rows from top to bottom.
constexpr std::array<GridRow, 9> kGridRows{{
    {"V", {1, 6, 11}},
    {"B", {2, 7, 12}},
    {"B-V", {3, 8, kNoBox}},
    {"R", {4, 9, 13}},
    {"I", {5, 10, 14}},
    {"Rc", {20, 21, 22}},
    {"Ic (B-V=V-Ic)", {17, 18, 19}},
    {"U", {23, 24, 25}},
    {"Ic (2.36)", {15, 16, kNoBox}},
}};

// Length of the C1 control character (U+0080 to U+009F, two bytes in UTF-8) at the start of
// `text`, or 0.
std::size_t C1Control(std::string_view text) {
  return text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xC2 &&
                 static_cast<unsigned char>(text[1]) >= 0x80 &&
                 static_cast<unsigned char>(text[1]) <= 0x9F
             ? 2
             : 0;
}

void Pad(std::ostream& out, std::string_view text, std::size_t width) {
  out << text;
  for (std::size_t w = DisplayWidth(text); w < width; ++w) out << ' ';
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  auto put_byte = [&escaped](unsigned char byte) {
    constexpr char kHex[] = "0123456789abcdef";
    escaped += "\\x";
    escaped += kHex[byte >> 4];
    escaped += kHex[byte & 0x0F];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\\') {
      escaped += "\\\\";
    } else if (byte == '\n') {
      escaped += "\\n";
    } else if (byte == '\r') {
      escaped += "\\r";
    } else if (byte == '\t') {
      escaped += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      put_byte(byte);
    } else if (C1Control(text.substr(i)) != 0) {
      put_byte(byte);
      put_byte(static_cast<unsigned char>(text[++i]));
    } else {
      escaped += static_cast<char>(byte);
    }
  }
  return escaped;
}

void PrintGrid(const FieldStore& store, std::ostream& out) {
  constexpr std::array<std::string_view, 3> kHeaders{"Star 1", "Star 2", "合成等級"};
  std::array<std::array<std::string, 3>, kGridRows.size()> cells;
  std::size_t label_width = 0;
  std::array<std::size_t, 3> widths{};
  for (std::size_t c = 0; c < 3; ++c) widths[c] = DisplayWidth(kHeaders[c]);
  for (std::size_t r = 0; r < kGridRows.size(); ++r) {
    label_width = std::max(label_width, DisplayWidth(kGridRows[r].label));
    for (std::size_t c = 0; c < 3; ++c) {
      const int field = kGridRows[r].fields[c];
      cells[r][c] = field == kNoBox ? "" : EscapeControlCharacters(store.GetText(field));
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
  print_line("", kHeaders);
  for (std::size_t r = 0; r < kGridRows.size(); ++r) print_line(kGridRows[r].label, cells[r]);
}

void PrintFields(const FieldStore& store, std::ostream& out) {
  for (int field = 1; field <= kFieldCount; ++field) {
    out << "Text" << field << '=' << EscapeControlCharacters(store.GetText(field)) << '\n';
  }
}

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

void PrintJson(const FieldStore& store, std::ostream& out) {
  out << "{\n";
  for (int field = 1; field <= kFieldCount; ++field) {
    out << "  \"Text" << field << "\": ";
    WriteJsonString(store.GetText(field), out);
    out << (field < kFieldCount ? ",\n" : "\n");
  }
  out << "}\n";
}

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
