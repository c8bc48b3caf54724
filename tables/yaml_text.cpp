/*
 * Chooses the simplest one-line YAML form that keeps a text intact. YamlScalar first decodes the
 * whole text, to refuse invalid UTF-8 and to learn whether any character needs an escape; only
 * then does it settle on double quotes, plain or single quotes, in that order. DoubleQuoted relies
 * on that first pass and does not check validity again.
 */
#include "tables/yaml_text.h"

#include <array>

#include "calc/utf8_character.h"

namespace rimag::cli {

namespace {

// Characters that YAML does not take as they stand in a scalar on one line.
constexpr bool NeedsEscape(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
         code == 0xFEFF || code == 0xFFFE || code == 0xFFFF;
}

// Letters, digits, '_' first, then only "_.;+-/()" beside them, and no word that YAML reads as
// a null, a logical or a number: a plain scalar every reader gives back as this text.
bool CanBePlain(std::string_view text) {
  // Compared with the lowered text, so entries must be in lower case; "NaN" and "Off" are then
  // quoted too.
  static constexpr std::array<std::string_view, 12> kWords{
      "null", "true", "false", "yes", "no", "on", "off", "y", "n", "~", "nan", "inf"};
  // The first character rules out numbers such as "1e5", "-3" and ".5"; an empty text, which YAML
  // would read as null, fails here as well and ends up as ''.
  bool plain = !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') ||
                                 (text[0] >= 'a' && text[0] <= 'z') || text[0] == '_');
  for (const char c : text) {
    const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    plain &= word || std::string_view("_.;+-/()").find(c) != std::string_view::npos;
  }
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const std::string_view word : kWords) plain &= lower != word;
  return plain;
}

void AppendHex(char32_t code, int digits, std::string& out) {
  static constexpr std::string_view kDigits = "0123456789ABCDEF";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(code >> shift) & 0xF];
}

std::string DoubleQuoted(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    const Utf8Character character = DecodeUtf8(text);
    const char32_t code = character.code;
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code == '\n') {
      out += "\\n";
    } else if (code == '\r') {
      out += "\\r";
    } else if (code == '\t') {
      out += "\\t";
    } else if (NeedsEscape(code)) {
      out += code <= 0xFF ? "\\x" : "\\u";
      AppendHex(code, code <= 0xFF ? 2 : 4, out);
    } else {
      out.append(text.substr(0, character.length));
    }
    text.remove_prefix(character.length);
  }
  return out + "\"";
}

}  // namespace

std::optional<std::string> YamlScalar(std::string_view text) {
  bool escapes = false;
  for (std::string_view rest = text; !rest.empty();) {
    const Utf8Character character = DecodeUtf8(rest);
    if (!character.valid) return std::nullopt;
    escapes |= NeedsEscape(character.code);
    rest.remove_prefix(character.length);
  }
  if (escapes) return DoubleQuoted(text);
  if (CanBePlain(text)) return std::string(text);
  std::string quoted = "'";
  for (const char c : text) {
    quoted += c;
    // Doubling is the only escape within single quotes: it's becomes 'it''s', and a backslash
    // stands for itself.
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

}  // namespace rimag::cli
