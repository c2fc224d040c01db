// The service's export formats as every reader and writer of them takes them: its tags and
// their orders, the kinds of fields, the values of a tab-delimited line, the encodings and
// the line ends.
//
// Both readers of exports follow these rules: the default run's (src/convert/data_file_*)
// and the complete-records mode's (src/records/), with its writers. Where the default run
// reads otherwise, the rule takes a named choice and says so in one line: the default
// run's outputs are fixed byte for byte, so it keeps the rules it was made with. A reader
// of another database's export (Scopus's CSV) takes the encodings and line ends from here
// too, and turns its rows into records of these tags, which the writers take unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace tav {

// ===== Tags =====

// A tag of the service: two capital letters or digits ("PT", "C1", "Z9"). A plain-text
// field line begins with one; so does a tag the records mode may filter on.
constexpr bool exportIsTagByte(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
constexpr bool exportIsTag(std::string_view tag) {
  return tag.size() == 2 && exportIsTagByte(tag[0]) && exportIsTagByte(tag[1]);
}

// True when a field of the tag can be written in the plain-text layout and read back as
// that field: a tag of the service other than ER and EF, which end a record and the file.
// A field of any other tag (one a tab-delimited tag line may hold) cannot.
constexpr bool exportPlainWritable(std::string_view tag) {
  return exportIsTag(tag) && tag != "ER" && tag != "EF";
}

// A tag in a tab-delimited tag line, as the records mode tells such a line: one to
// kExportTabTagMax letters of either case or digits. Column names ("Authors", "Title")
// are longer, so a table of them is no export. The default run tells no format: it looks
// for PT, AU, TI and SO alone (src/convert/data_file_decode.h).
constexpr std::size_t kExportTabTagMax = 4;
bool exportIsTabTag(std::string_view tag);

// Each tag of the service has its own slot below kExportTagSlots, for tables indexed by
// tag; any other tag has kExportNoTagSlot.
constexpr std::size_t kExportTagSlots = 36 * 36;
constexpr std::size_t kExportNoTagSlot = kExportTagSlots;

namespace export_detail {
// A slot per tag of the service: its two bytes as digits of base 36, the capitals first.
constexpr std::size_t kTagBytes = 36;
constexpr std::size_t tagByteCode(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<std::size_t>(c - 'A')
                              : static_cast<std::size_t>(c - '0') + 26;
}
constexpr char tagByteOf(std::size_t code) {
  return static_cast<char>(code < 26 ? 'A' + code : '0' + (code - 26));
}
// Each byte's digit in a slot, or kTagBytes for a byte no tag holds: a tag is told and
// numbered by two lookups, as every field of every record is.
inline constexpr auto kTagByteCodes = [] {
  std::array<std::uint8_t, 256> codes{};
  for (std::size_t c = 0; c < codes.size(); ++c) {
    codes[c] = exportIsTagByte(static_cast<char>(c))
                   ? static_cast<std::uint8_t>(tagByteCode(static_cast<char>(c)))
                   : static_cast<std::uint8_t>(kTagBytes);
  }
  return codes;
}();
// Every tag's two bytes, by slot.
inline constexpr auto kTagTexts = [] {
  std::array<char, 2 * kExportTagSlots> texts{};
  for (std::size_t slot = 0; slot < kExportTagSlots; ++slot) {
    texts[2 * slot] = tagByteOf(slot / kTagBytes);
    texts[2 * slot + 1] = tagByteOf(slot % kTagBytes);
  }
  return texts;
}();
}  // namespace export_detail

constexpr std::size_t exportTagSlot(std::string_view tag) {
  using namespace export_detail;
  if (tag.size() != 2) return kExportNoTagSlot;
  const std::size_t first = kTagByteCodes[static_cast<unsigned char>(tag[0])];
  const std::size_t second = kTagByteCodes[static_cast<unsigned char>(tag[1])];
  return first < kTagBytes && second < kTagBytes ? first * kTagBytes + second : kExportNoTagSlot;
}

// The tag of a slot below kExportTagSlots, as a view that lasts as long as the program:
// a tag of the service can be named without a copy of it.
constexpr std::string_view exportSlotTag(std::size_t slot) {
  return {export_detail::kTagTexts.data() + 2 * slot, 2};
}

// ===== Tag orders =====

// The tags of the service's current Core Collection layout, in its column order.
inline constexpr std::array<std::string_view, 71> kExportTagOrder = {
    "PT", "AU", "BA", "BE", "GP", "AF", "BF", "CA", "TI", "SO", "SE", "BS", "LA", "DT", "CT",
    "CY", "CL", "SP", "HO", "DE", "ID", "AB", "C1", "C3", "RP", "EM", "RI", "OI", "FU", "FP",
    "FX", "CR", "NR", "TC", "Z9", "U1", "U2", "PU", "PI", "PA", "SN", "EI", "BN", "J9", "JI",
    "PD", "PY", "VL", "IS", "PN", "SU", "SI", "MA", "BP", "EP", "AR", "DI", "DL", "D2", "EA",
    "PG", "WC", "WE", "SC", "GA", "PM", "OA", "HC", "HP", "DA", "UT"};

// The order in which plain text holds a record's fields, as indexes 0 to count - 1 into
// order (tagOf(i) is the tag of field i): the record's own, except that the editors
// (BE) that stand before the last field of full author names (AF, BF) come right after
// it. The service writes BE before AF and BF in its tab-delimited layout, after them in
// plain text.
template <typename TagOf>
void exportPlainOrder(std::size_t count, TagOf&& tagOf, std::vector<std::size_t>& order);
// True when that order is the record's own: no BE stands before an AF or BF.
template <typename TagOf>
bool exportPlainOrderIsOwn(std::size_t count, TagOf&& tagOf);

// ===== Fields =====

// How a field's items are laid out. kItems: one item per plain-text line (authors,
// editors, cited references); kAddresses: one address per line, each ending with a point
// (C1); kText: every other field, one value, its continuation lines joined by a blank.
enum class FieldKind : std::uint8_t { kItems, kAddresses, kText };
// Asked for every field written: the two bytes are taken as one number.
constexpr FieldKind exportFieldKind(std::string_view tag) {
  if (tag.size() != 2) return FieldKind::kText;
  const auto two = [](char a, char b) { return a << 8 | b; };
  switch (two(tag[0], tag[1])) {
    case two('C', '1'):
      return FieldKind::kAddresses;
    case two('A', 'U'):
    case two('A', 'F'):
    case two('B', 'A'):
    case two('B', 'F'):
    case two('B', 'E'):
    case two('C', 'R'):
      return FieldKind::kItems;
    default:
      return FieldKind::kText;
  }
}

// What separates the items, and the addresses, of a tab-delimited value. A bare ";"
// separates nothing: some DOIs hold one.
inline constexpr std::string_view kExportItemSeparator = "; ";

// A plain-text field line: a tag, then a blank and the first line of the value, or
// nothing more. Each further line of the field begins with kExportPlainContinuation.
constexpr bool exportIsPlainFieldLine(std::string_view line) {
  return exportIsTag(line.substr(0, 2)) && (line.size() == 2 || line[2] == ' ');
}
inline constexpr std::string_view kExportPlainContinuation = "   ";
// What stands between two lines of one field: a line end and the continuation's blanks.
inline constexpr std::string_view kExportPlainLineBreak = "\n   ";

// ===== Tab-delimited lines =====

// How much of an export's first line its readers look at, in decoded bytes: no tag line
// is longer. The records mode tells the format from this much of the first line; the
// default run takes the first line for its tag line only when its LF lies within it.
constexpr std::size_t kExportFirstLineLimit = 65536;

// Calls put(value) for each TAB-separated value of a line, empty ones too: a line of n
// TABs holds n + 1 values.
template <typename Put>
void exportForEachValue(std::string_view line, Put&& put);
// Calls put(tag) for each tag of a tag line (the first line of a tab-delimited export):
// its values, each without the blanks around it.
template <typename Put>
void exportForEachTag(std::string_view tagLine, Put&& put);

// ===== Encodings =====

// How many bytes tell a UTF-16LE export: its mark FF FE and two code units.
constexpr std::size_t kExportUtf16StartSize = 6;

// What a file that begins with FF FE but ends within its first kExportUtf16StartSize
// bytes is read as. The default run reads it as bytes (kBytes), the records mode as
// UTF-16 (kUtf16): a mark alone is an empty UTF-16 export.
enum class ShortMarkedStart : std::uint8_t { kBytes, kUtf16 };

// Whether a file that starts with `start` is a UTF-16LE export: the mark, then two code
// units below 256 (bytes 3 and 5 are 0), as every export of the service begins. Some
// Windows exports put FF FE before 8-bit text: that mark is stray (see exportStrayMark).
// A file too short to tell is read as ifShort says.
bool exportStartsUtf16(std::string_view start, ShortMarkedStart ifShort);

// The encodings the records mode reads. Text that starts with no mark of its own is
// UTF-8 when all of it is valid UTF-8, else Windows-1252. The default run decodes
// UTF-16 alone: 8-bit text passes as it is, in whatever code page it was written.
enum class TextEncoding : std::uint8_t { kUtf8, kUtf8Marked, kUtf16Le, kWindows1252 };

// The encoding that the first bytes of a file choose by themselves: FF FE is UTF-16LE
// (see exportStartsUtf16, with the records mode's choice kUtf16), EF BB BF is UTF-8; any
// other start leaves the choice to the whole file's bytes, and this returns false.
bool exportEncodingFromStart(std::string_view start, TextEncoding& out);
// The bytes of a stray FF FE at the start of 8-bit text (2), or 0: the records mode
// checks the whole file after them and drops them.
std::size_t exportStrayMark(std::string_view start);
// The encoding of a file whose start chose none.
constexpr TextEncoding exportEncodingFromCheck(bool validUtf8) {
  return validUtf8 ? TextEncoding::kUtf8 : TextEncoding::kWindows1252;
}

// ===== Line ends =====

// What ends the lines of an export: LF, with one CR before it taken as part of the line
// end (kLf), or a CR, with one LF after it taken as part of it (kCr: Mac line ends).
enum class LineEnds : std::uint8_t { kUndecided, kLf, kCr };

// Which exports may have Mac line ends: any whose first line ends with a CR that no LF
// follows (kAnyStart: the records mode), or only those that also begin with "PT" and a
// TAB, after an optional EF BB BF (kPtTabStart: the default run, which reads a lone CR in
// any other export as a byte of its line).
enum class MacLineEndsStart : std::uint8_t { kAnyStart, kPtTabStart };

// Decides an export's line ends from its decoded text, fed in pieces of any size, holding
// none of it: kCr when the first line end is a CR that no LF follows, kLf when it is an LF
// or a CR LF, or when the start rules Mac line ends out.
class LineEndsFinder {
 public:
  explicit LineEndsFinder(MacLineEndsStart start) : start_(start) {}
  // Looks at the next bytes of the text; returns the decision so far.
  LineEnds feed(std::string_view text);
  // The text ended: a CR as its last byte was the first line end (kCr); a text without
  // any line end has kLf.
  LineEnds finish();
  LineEnds lineEnds() const { return decided_; }

 private:
  MacLineEndsStart start_;
  std::size_t startAt_ = 0;  // kPtTabStart: bytes of EF BB BF 'P' 'T' TAB matched so far
  bool cr_ = false;          // the first line end is a CR whose next byte has not come
  LineEnds decided_ = LineEnds::kUndecided;
};

// ===== Inline bodies =====

template <typename TagOf>
bool exportPlainOrderIsOwn(std::size_t count, TagOf&& tagOf) {
  bool editors = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view tag = tagOf(i);
    if (tag == "BE") editors = true;
    if (editors && (tag == "AF" || tag == "BF")) return false;
  }
  return true;
}

template <typename TagOf>
void exportPlainOrder(std::size_t count, TagOf&& tagOf, std::vector<std::size_t>& order) {
  order.clear();
  std::size_t lastNames = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view tag = tagOf(i);
    if (tag == "AF" || tag == "BF") lastNames = i;
  }
  const auto heldBack = [&](std::size_t i) { return i < lastNames && tagOf(i) == "BE"; };
  for (std::size_t i = 0; i < count; ++i) {
    if (heldBack(i)) continue;
    order.push_back(i);
    if (i != lastNames) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (heldBack(j)) order.push_back(j);
    }
  }
}

template <typename Put>
void exportForEachValue(std::string_view line, Put&& put) {
  textSplit(line, "\t", SplitPieces::kEvery, put);
}

template <typename Put>
void exportForEachTag(std::string_view tagLine, Put&& put) {
  exportForEachValue(tagLine, [&](std::string_view value) { put(textTrimBoth(value)); });
}

}  // namespace tav
