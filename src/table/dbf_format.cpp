// Field descriptors and the character and numeric field encodings of a table file.
#include "table/dbf_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/text.h"

namespace tav {
namespace {

// One unsigned compare: a byte below '0' wraps past 9.
bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Enough for any double in fixed notation with the 255 decimals a descriptor can hold.
constexpr std::size_t kNumberTextMax = 640;

// "-0", "-0.00": a value that rounds to zero keeps no sign.
std::size_t dropNegativeZero(char* text, std::size_t len) {
  if (len == 0 || text[0] != '-') return len;
  for (std::size_t i = 1; i < len; ++i) {
    if (text[i] != '0' && text[i] != '.') return len;
  }
  std::memmove(text, text + 1, len - 1);
  return len - 1;
}

// The number as [-]digits[.decimals]; 0 when it cannot be written (not finite, too long).
std::size_t formatNumber(const Value& value, std::uint16_t decimals, char* text) {
  char* const end = text + kNumberTextMax;
  if (value.isInteger()) {
    auto [p, ec] = std::to_chars(text, end, value.integer());
    if (ec != std::errc()) return 0;
    if (decimals > 0) {
      if (end - p < decimals + 1) return 0;
      *p++ = '.';
      p = std::fill_n(p, decimals, '0');
    }
    return static_cast<std::size_t>(p - text);
  }
  const double d = value.number();
  if (!std::isfinite(d)) return 0;
  auto [p, ec] = std::to_chars(text, end, d, std::chars_format::fixed, static_cast<int>(decimals));
  if (ec != std::errc()) return 0;
  return dropNegativeZero(text, static_cast<std::size_t>(p - text));
}

}  // namespace

bool dbfVersionKnown(std::uint8_t version) {
  switch (version) {
    case 0x03:
    case 0x07:  // plain tables
    case 0x06:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x83:
    case 0x86:
    case 0x87:
    case 0xE5:
    case 0xE6:
    case 0xF5:
    case 0xF6:
      return true;
    default:
      return false;
  }
}

void dbfEncodeDescriptor(const FieldDef& field, std::uint8_t* desc) {
  const std::size_t n = std::min(field.name.size(), kDbfNameMax);
  std::memcpy(desc + kDbfDescName, field.name.data(), n);
  desc[kDbfDescType] = static_cast<std::uint8_t>(field.type);
  if (field.type == FieldType::kCharacter) {
    // A character field's length spans both bytes, so lengths above 255 fit.
    dbfPutLe16(desc + kDbfDescLength, field.length);
  } else {
    desc[kDbfDescLength] = static_cast<std::uint8_t>(field.length & 0xFF);
    desc[kDbfDescDecimals] = static_cast<std::uint8_t>(field.decimals & 0xFF);
  }
}

void dbfEncodeText(std::string_view text, char* out, std::size_t length) {
  const std::size_t n = std::min(text.size(), length);
  std::memcpy(out, text.data(), n);
  std::memset(out + n, kDbfBlank, length - n);
}

bool dbfEncodeNumber(const Value& value, std::uint16_t width, std::uint16_t decimals, char* out) {
  std::array<char, kNumberTextMax> text;
  const std::size_t len = formatNumber(value, decimals, text.data());
  if (len == 0 || len > width) {
    std::memset(out, '*', width);
    return false;
  }
  std::memset(out, kDbfBlank, width - len);
  std::memcpy(out + (width - len), text.data(), len);
  return true;
}

Value dbfDecodeNumber(std::string_view field, std::uint16_t decimals) {
  std::size_t i = 0;
  while (i < field.size() && textIsSpace(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  const std::size_t digits = i;
  // The whole part is gathered while it is scanned: most fields hold whole numbers, which
  // then need no second pass. Up to 18 digits always fit 64 bits, so the gathering needs
  // no check; a longer run (rare) is read again below with one.
  std::uint64_t magnitude = 0;
  while (i < field.size() && isDigit(field[i])) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(field[i] - '0');
    ++i;
  }
  const std::size_t intEnd = i;
  bool point = false;
  if (i < field.size() && field[i] == '.') {
    point = true;
    ++i;
    while (i < field.size() && isDigit(field[i])) ++i;
  }
  const char* first = field.data() + digits;
  const char* last = field.data() + i;

  if (decimals == 0 && !point) {
    if (last == first) return Value(std::int64_t{0});
    constexpr std::uint64_t kMaxPositive = 0x7FFFFFFFFFFFFFFFull;
    bool fits = intEnd - digits <= 18;
    if (!fits) {
      auto [p, ec] = std::from_chars(first, field.data() + intEnd, magnitude);
      fits = ec == std::errc() && magnitude <= kMaxPositive + (negative ? 1u : 0u);
    }
    // Negating in unsigned arithmetic keeps the most negative value exact.
    if (fits) return Value(static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude));
  }
  double d = 0.0;
  std::from_chars(first, last, d, std::chars_format::fixed);
  return Value(negative ? -d : d);
}

void dbfDecodeField(const FieldDef& field, std::string_view bytes, Value& out) {
  if (field.type == FieldType::kNumeric) {
    out = dbfDecodeNumber(bytes, field.decimals);
  } else if (out.isText()) {
    out.text().assign(bytes);
  } else {
    out = Value(bytes);
  }
}

}  // namespace tav
