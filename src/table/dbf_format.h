// The bytes of a table file: header, field descriptors, records, and the field encodings.
//
// A table file is: the 32-byte header, one 32-byte descriptor per field, the header
// terminator 0x0D 0x00, the records (each a deletion-flag byte followed by the fields
// at their offsets), and one end-of-file byte 0x1A. Every multi-byte integer is
// unsigned little-endian and is encoded byte by byte, never by casting a struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/value.h"

namespace tav {

// ===== Header (offsets within the first 32 bytes) =====
constexpr std::size_t kDbfHeaderSize = 32;
constexpr std::size_t kDbfHdrVersion = 0;
constexpr std::size_t kDbfHdrYear = 1;  // year - 1900, modulo 256
constexpr std::size_t kDbfHdrMonth = 2;
constexpr std::size_t kDbfHdrDay = 3;
constexpr std::size_t kDbfHdrRecCount = 4;    // 4 bytes
constexpr std::size_t kDbfHdrHeaderLen = 8;   // 2 bytes
constexpr std::size_t kDbfHdrRecordLen = 10;  // 2 bytes
constexpr std::size_t kDbfHdrTableFlags = 28;
constexpr std::size_t kDbfHdrCodePage = 29;

// ===== Field descriptors (offsets within each 32-byte descriptor) =====
constexpr std::size_t kDbfDescriptorSize = 32;
constexpr std::size_t kDbfDescName = 0;
constexpr std::size_t kDbfDescNameSize = 11;  // name bytes plus the NUL at byte 10
constexpr std::size_t kDbfNameMax = 10;       // characters of a name kept in the file
constexpr std::size_t kDbfDescType = 11;
constexpr std::size_t kDbfDescLength = 16;    // 'N': width; 'C': low byte of the length
constexpr std::size_t kDbfDescDecimals = 17;  // 'N': decimals; 'C': high byte of the length
constexpr std::size_t kDbfDescFlags = 18;

// ===== Markers and limits =====
constexpr std::uint8_t kDbfVersionPlain = 0x03;  // a table without memo fields
constexpr std::uint8_t kDbfHeaderEnd = 0x0D;     // first byte of the header terminator
constexpr std::size_t kDbfTerminatorSize = 2;    // 0x0D 0x00
constexpr std::uint8_t kDbfEofByte = 0x1A;
constexpr char kDbfLiveFlag = ' ';
constexpr char kDbfDeletedFlag = '*';
constexpr char kDbfBlank = ' ';
constexpr std::uint32_t kDbfMaxHeaderLen = 65535;
constexpr std::uint32_t kDbfMaxRecordLen = 65535;
constexpr std::size_t kDbfMaxFieldNameInMemory = 63;
constexpr std::uint16_t kDbfMaxNumericWidth = 255;

// Header length of a table with n fields as this system writes it.
constexpr std::uint32_t dbfHeaderLength(std::size_t fieldCount) {
  return static_cast<std::uint32_t>(kDbfHeaderSize + kDbfDescriptorSize * fieldCount +
                                    kDbfTerminatorSize);
}

// The most fields a header of at most kDbfMaxHeaderLen bytes describes.
constexpr std::size_t kDbfMaxFields =
    (kDbfMaxHeaderLen - kDbfHeaderSize - kDbfTerminatorSize) / kDbfDescriptorSize;
static_assert(dbfHeaderLength(kDbfMaxFields) <= kDbfMaxHeaderLen &&
              dbfHeaderLength(kDbfMaxFields + 1) > kDbfMaxHeaderLen);

// True for the version bytes that the open accepts. 0x03 and 0x07 mark the plain table
// this system writes; the others mark kinds it never writes but lets through the check.
bool dbfVersionKnown(std::uint8_t version);

// ===== Little-endian integers =====
inline void dbfPutLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void dbfPutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}
inline std::uint16_t dbfGetLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t dbfGetLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// ===== Fields =====
// The field kinds this system creates and reads.
enum class FieldType : char { kCharacter = 'C', kNumeric = 'N' };

// One field of a table as held in memory.
struct FieldDef {
  std::string name;  // upper case, at most 63 characters (10 reach the file)
  FieldType type = FieldType::kCharacter;
  std::uint16_t length = 0;  // bytes in the record; for numbers the width
  std::uint16_t decimals = 0;
  std::uint16_t flags = 0;
  std::uint16_t offset = 0;  // within the record; the first field is at 1
};

// Writes the descriptor of a field into 32 zeroed bytes.
void dbfEncodeDescriptor(const FieldDef& field, std::uint8_t* desc);

// Character encoding: the text's bytes, cut at the field length, padded with blanks.
void dbfEncodeText(std::string_view text, char* out, std::size_t length);

// Numeric encoding of a number in a field of the given width and decimals: right-aligned
// ASCII, led by blanks. Returns false, with the field full of asterisks, when the value
// does not fit (the caller raises the data width error).
// REQUIRES: value.isNumber().
bool dbfEncodeNumber(const Value& value, std::uint16_t width, std::uint16_t decimals, char* out);

// Reads a numeric field: blanks, tabs, CR and LF are skipped, then an optional sign,
// digits, an optional point and digits; anything else ends the number. With no decimals
// an integer unless the text holds a point or does not fit 64 bits; otherwise floating.
// A blank field reads as 0.
Value dbfDecodeNumber(std::string_view field, std::uint16_t decimals);

// The value of a field's bytes: its text with the blanks it is padded with, or its
// number. A text lands in the room of the text out holds: a value read again record
// after record allocates once.
void dbfDecodeField(const FieldDef& field, std::string_view bytes, Value& out);

}  // namespace tav
