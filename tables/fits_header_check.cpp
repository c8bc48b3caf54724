#include "tables/fits_header_check.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include <fitsio.h>

#include "tables/fits_path.h"

namespace rimag::cli {

namespace {

constexpr long long kBlock = 2880;
constexpr std::size_t kCard = 80;

// The longest texts that cfitsio keeps whole: a column's name (its tcolumn::ttype), its TFORM
// (cut to the 9 characters it copies), an ASCII table's null text (cut to 17) and any other
// keyword's value (FLEN_VALUE). A quoted text in one card holds at most 68 characters, so an
// unquoted value is what overruns a buffer.
constexpr std::size_t kMaxColumnName = sizeof(tcolumn::ttype) - 1;
constexpr std::size_t kMaxTform = sizeof(tcolumn::tform) - 1;
constexpr std::size_t kMaxAsciiNull = 17;
constexpr std::size_t kMaxValue = FLEN_VALUE - 1;

// The keyword's name: the card's first 8 characters without trailing blanks.
std::string_view KeywordName(std::string_view card) {
  const std::string_view name = card.substr(0, 8);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

// Whether `name` is `prefix` and a column number (1 to 999).
bool IsColumnKeyword(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
  const std::string_view digits = name.substr(prefix.size());
  return digits.size() <= 3 && digits[0] != '0' &&
         digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// An integer keyword's value in a header card ("NAXIS1  =                   29 / ..."), or
// nullopt when the card is not that keyword or its value is no integer.
std::optional<long long> CardInteger(std::string_view card, std::string_view name) {
  if (KeywordName(card) != name || card.substr(8, 2) != "= ") return std::nullopt;
  std::string_view value = card.substr(10);
  value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
  long long number = 0;
  const auto result = std::from_chars(value.data(), value.data() + value.size(), number);
  if (result.ec != std::errc()) return std::nullopt;
  // Then only blanks, up to a comment or the card's end.
  std::string_view rest(result.ptr,
                        static_cast<std::size_t>(value.data() + value.size() - result.ptr));
  rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  if (!rest.empty() && rest[0] != '/') return std::nullopt;
  return number;
}

// A quoted text value of a card ('it''s' is "it's"), trailing blanks dropped; or the rule it
// breaks in `fault`.
std::optional<std::string> CardText(std::string_view card, std::size_t limit, std::string& fault) {
  std::string_view value = card.substr(9);  // after "KEYWORD ="
  value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
  if (value.empty() || value[0] != '\'') {
    fault = "is not a quoted text (FITS writes a text between single quotes: 'text')";
    return std::nullopt;
  }
  std::string text;
  for (std::size_t k = 1;; ++k) {
    if (k >= value.size()) {
      fault = "opens a quote that it never closes";
      return std::nullopt;
    }
    if (value[k] == '\'') {
      if (k + 1 < value.size() && value[k + 1] == '\'') {
        text += '\'';
        ++k;
        continue;
      }
      break;
    }
    text += value[k];
  }
  text.erase(text.find_last_not_of(' ') + 1);
  if (text.size() > limit) {
    fault = "is " + std::to_string(text.size()) + " characters long, more than the " +
            std::to_string(limit) + " that cfitsio keeps";
    return std::nullopt;
  }
  return text;
}

// What one header gives about the next: where its data ends, and what kind of HDU it is.
struct HeaderFacts {
  std::optional<long long> bitpix;
  std::optional<long long> naxis;
  std::optional<long long> tfields;
  std::optional<long long> pcount;
  std::optional<long long> gcount;
  std::vector<std::optional<long long>> axes = std::vector<std::optional<long long>>(999);
  std::string xtension;  // "" for the primary header
};

// Reads one card into `facts`: the fault of a card that cfitsio would misread, else "".
std::string TakeCard(std::string_view card, bool ascii_table, HeaderFacts& facts) {
  for (char c : card) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E) {
      return "holds a byte that is not printable ASCII (" + std::to_string(byte) + ")";
    }
  }
  const std::string_view name = KeywordName(card);
  // A size keyword whose value is no integer: cfitsio reads some number out of it.
  const bool size_keyword = name == "BITPIX" || name == "NAXIS" || name == "PCOUNT" ||
                            name == "GCOUNT" || name == "TFIELDS" || name == "THEAP" ||
                            IsColumnKeyword(name, "NAXIS");
  if (size_keyword) {
    const auto value = CardInteger(card, name);
    if (!value) return "has a " + std::string(name) + " that is not a whole number";
    if (name == "BITPIX") facts.bitpix = value;
    if (name == "NAXIS") facts.naxis = value;
    if (name == "TFIELDS") facts.tfields = value;
    if (name == "PCOUNT") facts.pcount = value;
    if (name == "GCOUNT") facts.gcount = value;
    if (IsColumnKeyword(name, "NAXIS")) {
      std::size_t n = 0;
      std::from_chars(name.data() + 5, name.data() + name.size(), n);
      facts.axes[n - 1] = value;
    }
    return "";
  }
  // The texts that cfitsio copies into buffers of a fixed size.
  std::size_t limit = 0;
  if (name == "XTENSION" || name == "EXTNAME" || IsColumnKeyword(name, "TUNIT") ||
      IsColumnKeyword(name, "TDISP") || IsColumnKeyword(name, "TDIM")) {
    limit = kMaxValue;
  } else if (IsColumnKeyword(name, "TTYPE")) {
    limit = kMaxColumnName;
  } else if (IsColumnKeyword(name, "TFORM")) {
    limit = kMaxTform;
  } else if (ascii_table && IsColumnKeyword(name, "TNULL")) {
    limit = kMaxAsciiNull;
  } else {
    return "";
  }
  if (card[8] != '=') return "";  // no value: cfitsio reads the card as a comment
  std::string fault;
  const auto text = CardText(card, limit, fault);
  if (!text) return "has a " + std::string(name) + " that " + fault;
  if (name == "XTENSION") facts.xtension = *text;
  return "";
}

}  // namespace

std::string CheckFitsHeaders(int fd, const std::string& name, int hdu) {
  char block[kBlock];
  long long offset = 0;
  for (int number = 0;; ++number) {
    HeaderFacts facts;
    bool ended = false;
    const std::string header = "header " + std::to_string(number) + " of " + name;
    for (long long b = 0; !ended; ++b) {
      if (b == kMaxFitsHeaderBlocks) {
        return header + " has no END in its first " +
               std::to_string(kMaxFitsHeaderBlocks * kBlock) + " bytes";
      }
      const long long got = ReadFitsInputAt(fd, offset, block, kBlock);
      offset += kBlock;
      if (number == 0 && b == 0) {
        if (got >= 2 && block[0] == '\x1F' && block[1] == '\x8B') {
          return name + " is compressed with gzip; the FITS reader reads it once inflated";
        }
        if (got < 9 || std::string_view(block, 9) != "SIMPLE  =") {
          return name + " is not a FITS file: it does not start with SIMPLE";
        }
      }
      if (got == 0 && number > 0 && b == 0) return "";  // no more extensions
      if (got != kBlock) return header + " ends before its END: the file is cut short";
      for (long long c = 0; c < kBlock / static_cast<long long>(kCard) && !ended; ++c) {
        const std::string_view card(block + kCard * static_cast<std::size_t>(c), kCard);
        const bool ascii_table = facts.xtension == "TABLE";
        if (std::string fault = TakeCard(card, ascii_table, facts); !fault.empty()) {
          return header + " " + fault + " in its card " + std::to_string(b * 36 + c + 1);
        }
        if (card.substr(0, 8) == "END     ") ended = true;
      }
    }
    // The keywords from which cfitsio works out sizes, within the standard's bounds: others
    // make it ask for absurd amounts of memory.
    const bool binary_table = facts.xtension == "BINTABLE" || facts.xtension == "A3DTABLE";
    const bool table = binary_table || facts.xtension == "TABLE";
    const long long pcount = facts.pcount.value_or(0);
    const long long gcount = facts.gcount.value_or(1);
    const auto bitpix = facts.bitpix;
    const auto naxis = facts.naxis;
    const bool valid_bitpix = bitpix && (*bitpix == 8 || *bitpix == 16 || *bitpix == 32 ||
                                         *bitpix == 64 || *bitpix == -32 || *bitpix == -64);
    if (!valid_bitpix || !naxis || *naxis < 0 || *naxis > 999 || pcount < 0 || gcount < 0 ||
        (table && (*bitpix != 8 || *naxis != 2 || gcount != 1 || !facts.tfields ||
                   *facts.tfields < 0 || *facts.tfields > 999))) {
      return header +
             " has a BITPIX, NAXIS, PCOUNT, GCOUNT or TFIELDS that is missing or out "
             "of the FITS standard's range";
    }
    // Without them cfitsio goes on with a column count it never read.
    if (table && (!facts.pcount || !facts.gcount)) {
      return header + " is a table without " + (facts.pcount ? "GCOUNT" : "PCOUNT") +
             ": a table's header must give PCOUNT, GCOUNT and TFIELDS";
    }
    for (long long a = 0; a < *naxis; ++a) {
      const auto& axis = facts.axes[static_cast<std::size_t>(a)];
      if (!axis || *axis < 0) return header + " has no valid NAXIS" + std::to_string(a + 1);
    }
    if ((hdu >= 0 && number >= hdu) || (hdu < 0 && table)) return "";
    // The data's size, to the next header: |BITPIX| / 8 * GCOUNT * (PCOUNT + the axes'
    // product), in whole blocks; random groups leave out a first axis of 0.
    long long elements = *naxis > 0 ? 1 : 0;
    for (long long a = 0; a < *naxis; ++a) {
      const long long axis = *facts.axes[static_cast<std::size_t>(a)];
      if (a == 0 && axis == 0 && *naxis > 1) continue;
      if (__builtin_mul_overflow(elements, axis, &elements)) return "";
    }
    long long bytes = 0;
    if (__builtin_add_overflow(elements, pcount, &elements) ||
        __builtin_mul_overflow(elements, gcount, &elements) ||
        __builtin_mul_overflow(elements, std::llabs(*bitpix) / 8, &bytes) ||
        __builtin_add_overflow(offset, (bytes / kBlock + (bytes % kBlock != 0)) * kBlock,
                               &offset)) {
      return "";
    }
  }
}

}  // namespace rimag::cli
