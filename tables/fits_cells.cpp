/*
 * Turns the bytes of a FITS column into the text of table cells. FromStored brings one stored row
 * into the start of the column's buffers, Cell writes the text of a row held there, and Rows
 * copies a run of rows into a column of its own. The kind decides which buffers count: `strings`
 * for text and ASCII numbers, `buffer` with `nulls` for logicals, `buffer` alone for other
 * numbers. FromStored does not size the buffers, so they must have room beforehand.
 */
#include "tables/fits_cells.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fitsio.h>

namespace rimag::cli {

namespace {

// Copies rather than casts the pointer, since p need not be aligned for T.
template <typename T>
T Load(const unsigned char* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

template <typename T>
void AppendInteger(T value, std::string& out) {
  // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so to_chars has room
  // enough.
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

// Text of blanks alone becomes empty: the first erase takes it all, and npos + 1 wraps to 0 in the
// second.
std::string Trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

// Appends one element's text to `out`, or gives false for a null and appends nothing. A complex
// number is two elements, so this is called once for each part.
bool FitsCellColumn::ElementText(const unsigned char* p, std::string& out) const {
  switch (kind) {
    case Kind::kInteger: {
      std::int64_t raw = 0;
      switch (read_type) {
        case TBYTE:
          raw = Load<unsigned char>(p);
          break;
        case TSHORT:
          raw = Load<std::int16_t>(p);
          break;
        case TINT:
          raw = Load<std::int32_t>(p);
          break;
        default:
          raw = Load<std::int64_t>(p);
          break;
      }
      // The null value is compared with the integer as stored, before any scaling.
      if (null && raw == *null) return false;
      if (!scaled) {
        AppendInteger(raw, out);
      } else {
        out += ScaledText(Decimal::FromInteger(raw), scale, zero);
      }
      return true;
    }
    case Kind::kFloat:
    case Kind::kComplex: {
      const float x = Load<float>(p);
      if (std::isnan(x)) return false;
      AppendFloating(Float32Text(x), out);
      return true;
    }
    case Kind::kDouble:
    case Kind::kDoubleComplex: {
      const double x = Load<double>(p);
      if (std::isnan(x)) return false;
      AppendFloating(Float64Text(x), out);
      return true;
    }
    default:
      return false;
  }
}

void FitsCellColumn::AppendFloating(const std::string& text, std::string& out) const {
  // An 'i' or 'n' occurs in "inf" and "nan" but in no decimal number; such text has no digits to
  // scale and goes out as it is.
  if (!scaled || text.find_first_of("in") != std::string::npos) {
    out += text;
    return;
  }
  out += ScaledText(*Decimal::Parse(text), scale, zero);
}

void FitsCellColumn::FromStored(const unsigned char* row) {
  const unsigned char* p = row + offset;
  switch (kind) {
    case Kind::kNone:
      return;
    case Kind::kString:
    case Kind::kAsciiNumber:
      std::memcpy(strings.data(), p, static_cast<std::size_t>(width));
      return;
    case Kind::kLogical:
      buffer[0] = p[0] == 'T' ? 1 : 0;
      // Any byte other than 'T' and 'F', a zero byte among them, is a null.
      nulls[0] = p[0] != 'T' && p[0] != 'F';
      return;
    default:
      break;
  }
  // Each element's bytes reversed into the machine's order.
  const std::size_t count = stored / element;
  // With elements of 4 bytes, buffer[0] comes from p[3] and buffer[3] from p[0]. Elements of one
  // byte are simply copied.
  for (std::size_t k = 0; k < count; ++k) {
    for (std::size_t b = 0; b < element; ++b) {
      buffer[k * element + b] = p[k * element + element - 1 - b];
    }
  }
}

void FitsCellColumn::StringCell(const char* bytes, std::string& out) const {
  // Rounded up, so that a shorter last string counts: width 10 with strings of 4 gives 3, the last
  // with room for 2 bytes.
  const long count = (width + string_length - 1) / string_length;
  for (long k = 0; k < count; ++k) {
    const char* text = bytes + k * string_length;
    const std::size_t room =
        static_cast<std::size_t>(std::min(string_length, width - k * string_length));
    // A string ends at its first NUL or at its full room, and then loses its trailing blanks;
    // leading blanks stay.
    std::size_t size = 0;
    while (size < room && text[size] != '\0') ++size;
    while (size > 0 && text[size - 1] == ' ') --size;
    // A single string goes out plain; several become a JSON list, such as ["ab","c"].
    if (count == 1) {
      out.assign(text, size);
      return;
    }
    out += k == 0 ? "[\"" : ",\"";
    for (std::size_t c = 0; c < size; ++c) AppendJsonCharacter(text[c], out);
    out += '"';
  }
  out += ']';
}

void FitsCellColumn::AppendJsonCharacter(char c, std::string& out) {
  if (c == '"' || c == '\\') {
    out += '\\';
    out += c;
  } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
    constexpr char kHex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    out += "\\u00";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  } else {
    out += c;
  }
}

// A field that is blank or equals the null text is a null. Otherwise its number is brought into
// the form CSV readers take, in this order: exponent letter, implied point, scaling.
void FitsCellColumn::AsciiNumberCell(std::string_view field, TableCell& cell) const {
  constexpr std::string_view kBlanks(" \0", 2);  // bytes never written are NULs
  const auto first = field.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    cell.is_null = true;
    return;
  }
  field = field.substr(first, field.find_last_not_of(kBlanks) - first + 1);
  if (!null_text.empty() && field == null_text) {
    cell.is_null = true;
    return;
  }
  std::string number(field);
  // E or D, as FITS writes an exponent (e as CSV reads one; d is neither, and stays).
  const auto exponent = number.find_first_of("EeD");
  if (exponent != std::string::npos && number[exponent] == 'D') number[exponent] = 'E';
  // The implied decimals count only where the field has no point of its own.
  if (implied_decimals > 0 && number.find('.') == std::string::npos) {
    number = WithImpliedPoint(number, exponent, implied_decimals);
  }
  if (scaled) {
    // A field that does not parse as a number keeps its text, unscaled.
    if (const auto value = Decimal::Parse(number)) number = ScaledText(*value, scale, zero);
  }
  cell.text = std::move(number);
}

// Puts the point `decimals` digits from the mantissa's right: "12345E2" with 2 gives "123.45E2".
// Short mantissas are first filled with zeros to leave a digit before the point: "-12" with 3
// gives "-0.012". A mantissa with anything but digits after its sign is given back unchanged.
std::string FitsCellColumn::WithImpliedPoint(const std::string& number, std::size_t exponent,
                                             int decimals) {
  const std::string mantissa = number.substr(0, exponent);
  const std::size_t sign = !mantissa.empty() && (mantissa[0] == '-' || mantissa[0] == '+');
  std::string digits = mantissa.substr(sign);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
    return number;
  }
  const auto places = static_cast<std::size_t>(decimals);
  if (digits.size() <= places) digits.insert(0, places + 1 - digits.size(), '0');
  digits.insert(digits.size() - places, ".");
  return mantissa.substr(0, sign) + digits +
         (exponent == std::string::npos ? "" : number.substr(exponent));
}

// Row `first` becomes row 0 of the part. The rows asked for must lie within the buffers, as the
// range is not checked.
FitsCellColumn FitsCellColumn::Rows(long first, long count) const {
  FitsCellColumn part;
  // Assigns only the base part, the format, so that the whole buffers are not copied just to be
  // cut down.
  static_cast<FitsCellFormat&>(part) = *this;
  // Each buffer holds its rows one after another, the same bytes for every row.
  const auto slice = [first, count](const auto& values, std::size_t row_bytes, auto& into) {
    const auto from =
        values.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(first) * row_bytes);
    into.assign(from,
                from + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(count) * row_bytes));
  };
  switch (kind) {
    case Kind::kNone:
      break;
    case Kind::kString:
    case Kind::kAsciiNumber:
      slice(strings, static_cast<std::size_t>(width), part.strings);
      break;
    case Kind::kLogical:
      slice(buffer, 1, part.buffer);
      slice(nulls, 1, part.nulls);
      break;
    default: {
      // `repeat` counts complex numbers as pairs, so they hold twice as many elements. Cell must
      // reckon a row's length in the same way.
      const long elements =
          kind == Kind::kComplex || kind == Kind::kDoubleComplex ? 2 * repeat : repeat;
      slice(buffer, static_cast<std::size_t>(elements) * element, part.buffer);
      break;
    }
  }
  return part;
}

void FitsCellColumn::Cell(long row, TableCell& cell) const {
  // The cell may be reused from another row, so both its fields are reset before any kind is
  // looked at.
  cell.text.clear();
  cell.is_null = false;
  switch (kind) {
    case Kind::kNone:
      cell.is_null = true;
      return;
    case Kind::kString:
      StringCell(strings.data() + static_cast<std::size_t>(row * width), cell.text);
      // An ASCII table's TNULLn is the text of a null field of any form.
      if (!null_text.empty() && Trimmed(cell.text) == null_text) {
        cell.text.clear();
        cell.is_null = true;
      }
      return;
    case Kind::kAsciiNumber:
      AsciiNumberCell(std::string_view(strings.data() + static_cast<std::size_t>(row * width),
                                       static_cast<std::size_t>(width)),
                      cell);
      return;
    case Kind::kLogical: {
      if (nulls[static_cast<std::size_t>(row)]) {
        cell.is_null = true;
      } else {
        cell.text = buffer[static_cast<std::size_t>(row)] ? "T" : "F";
      }
      return;
    }
    default:
      break;
  }
  const long elements =
      kind == Kind::kComplex || kind == Kind::kDoubleComplex ? 2 * repeat : repeat;
  // Row 2 of a column with 3 elements of 4 bytes starts at byte 24.
  const unsigned char* p = buffer.data() + static_cast<std::size_t>(row * elements) * element;
  // Only a lone element can make the whole cell null. An array of nulls is text, and one with no
  // elements is empty text, not a null.
  if (elements == 1) {
    cell.is_null = !ElementText(p, cell.text);
    return;
  }
  // Arrays and complex numbers: the elements' texts with single blanks between; a null
  // element is "nan".
  for (long k = 0; k < elements; ++k) {
    if (k > 0) cell.text += ' ';
    if (!ElementText(p + static_cast<std::size_t>(k) * element, cell.text)) cell.text += "nan";
  }
}

}  // namespace rimag::cli
