#include "calc/escaped_text.h"

#include "calc/utf8_character.h"

namespace rimag {

namespace {

void AppendHexByte(unsigned char byte, std::string& out) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// Appends the character at the start of `text` (not empty), escaped, and gives its length in
// bytes. A byte that starts no valid UTF-8 sequence is one character of its own, so that it
// never hides the byte after it.
std::size_t AppendEscapedCharacter(std::string_view text, std::string& out) {
  const auto byte = static_cast<unsigned char>(text[0]);
  switch (byte) {
    case '\\':
      out += "\\\\";
      return 1;
    case '\n':
      out += "\\n";
      return 1;
    case '\r':
      out += "\\r";
      return 1;
    case '\t':
      out += "\\t";
      return 1;
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7F) {
    AppendHexByte(byte, out);
    return 1;
  }
  if (byte < 0x80) {
    out += static_cast<char>(byte);
    return 1;
  }
  const Utf8Character character = DecodeUtf8(text);
  const std::size_t length = character.length;
  if (character.valid && character.code <= 0x9F) {  // a C1 control, two bytes
    AppendHexByte(byte, out);
    AppendHexByte(static_cast<unsigned char>(text[1]), out);
  } else {
    out.append(text.substr(0, length));
  }
  return length;
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  while (!text.empty()) text.remove_prefix(AppendEscapedCharacter(text, escaped));
  return escaped;
}

std::string QuoteText(std::string_view text, std::size_t max_characters) {
  std::string quoted = "\"";
  for (std::size_t characters = 0; !text.empty(); ++characters) {
    if (characters == max_characters) {
      quoted += "\xE2\x80\xA6";  // horizontal ellipsis
      break;
    }
    if (text[0] == '"') {
      quoted += "\\\"";
      text.remove_prefix(1);
    } else {
      text.remove_prefix(AppendEscapedCharacter(text, quoted));
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace rimag
