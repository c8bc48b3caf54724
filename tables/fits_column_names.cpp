#include "tables/fits_column_names.h"

#include <cstdint>
#include <cstdio>
#include <set>
#include <string_view>

namespace rimag::cli {

namespace {

bool Printable(unsigned char c) {
  return c >= 0x20 && c < 0x7F;
}

std::string Hex(const char* format, std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
  return text;
}

// The length of the well-formed UTF-8 character at the start of `text` (at least two bytes),
// with its code point; 0 when it is not one.
std::size_t Utf8Character(std::string_view text, std::uint32_t& code) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || text.size() < length) return 0;
  code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// The name in printable ASCII, one piece for each character, so that it is cut only between
// characters.
std::vector<std::string> EscapedPieces(std::string_view name) {
  std::vector<std::string> pieces;
  while (!name.empty()) {
    const auto c = static_cast<unsigned char>(name[0]);
    std::uint32_t code = 0;
    std::size_t used = 1;
    if (c == '\\') {
      pieces.emplace_back("\\\\");
    } else if (Printable(c)) {
      pieces.emplace_back(1, static_cast<char>(c));
    } else if (c >= 0x80 && (used = Utf8Character(name, code)) > 0) {
      pieces.push_back(code > 0xFFFF ? Hex("\\U%08X", code) : Hex("\\u%04X", code));
    } else {
      used = 1;
      pieces.push_back(Hex("\\x%02X", c));
    }
    name.remove_prefix(used);
  }
  // Trailing blanks do not count in a FITS text.
  for (auto piece = pieces.rbegin(); piece != pieces.rend() && *piece == " "; ++piece) {
    *piece = "\\x20";
  }
  return pieces;
}

// The characters a text takes in a card, where a quote is written twice.
std::size_t CardLength(std::string_view text) {
  std::size_t length = text.size();
  for (const char c : text) length += c == '\'' ? 1 : 0;
  return length;
}

bool AllPrintable(const std::string& text) {
  for (const char c : text) {
    if (!Printable(static_cast<unsigned char>(c))) return false;
  }
  return text.empty() || text.back() != ' ';
}

std::string Joined(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

bool HeldAsItIs(const std::string& name) {
  return !name.empty() && CardLength(name) <= kFitsLongestName && AllPrintable(name);
}

// The pieces from the first, as many as fit in `room` characters of a card.
std::string Cut(const std::vector<std::string>& pieces, std::size_t room) {
  std::string text;
  std::size_t length = 0;
  for (const std::string& piece : pieces) {
    length += CardLength(piece);
    if (length > room) break;
    text += piece;
  }
  return text;
}

}  // namespace

std::vector<FitsColumnName> FitsColumnNames(const std::vector<std::string>& names) {
  std::vector<FitsColumnName> fits(names.size());
  std::set<std::string> taken;
  // First the names kept as they are, so that none of them is taken by another's new name.
  std::vector<bool> kept(names.size(), false);
  for (std::size_t k = 0; k < names.size(); ++k) {
    kept[k] = HeldAsItIs(names[k]) && taken.insert(names[k]).second;
  }
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::vector<std::string> pieces = EscapedPieces(names[k]);
    FitsColumnName& name = fits[k];
    name.escaped = Joined(pieces);
    if (kept[k]) {
      name.ttype = names[k];
      continue;
    }
    name.changed = true;
    if (!name.escaped.empty() && CardLength(name.escaped) <= kFitsLongestName &&
        taken.insert(name.escaped).second) {
      name.ttype = name.escaped;
      continue;
    }
    for (unsigned n = 1;; ++n) {
      const std::string suffix = "~" + std::to_string(n);
      std::string candidate = Cut(pieces, kFitsLongestName - suffix.size()) + suffix;
      if (taken.insert(candidate).second) {
        name.ttype = std::move(candidate);
        break;
      }
    }
  }
  return fits;
}

std::string FitsPrintable(const std::string& text) {
  return AllPrintable(text) ? text : Joined(EscapedPieces(text));
}

}  // namespace rimag::cli
