// Reading data.txt as the default run does: UTF-16LE decoded to UTF-8, Mac line ends read
// as LF, and the column tags of its first line choosing where the import reads each field.
//
// Pure functions over bytes: no file, no error handler, no process state, so each can be
// driven from a test or a fuzzer with nothing set up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/export_format.h"
#include "base/utf.h"

namespace tav {

// Turns the bytes of an export, fed in chunks of any size, into the bytes the rewrite
// reads. Two rules of export_format.h, each decided from the start of the export, with
// the default run's choices:
//   - UTF-16LE (exportStartsUtf16, ShortMarkedStart::kBytes): every code unit, the
//     byte-order mark included, becomes its UTF-8 sequence; a surrogate pair one 4-byte
//     sequence; an unpaired surrogate U+FFFD (EF BF BD); an odd last byte is dropped.
//     Any other export passes byte for byte: no code page is decoded.
//   - Mac line ends (LineEndsFinder, MacLineEndsStart::kPtTabStart), found in the
//     decoded export: every CR that is not followed by LF becomes LF. Any other export
//     keeps its CRs.
// Bytes that cannot be decided yet (the first bytes, half a code unit, a high surrogate,
// a CR) are held across calls; finish() hands out what is still held.
class DataFileDecoder {
 public:
  // Decodes the next bytes of the export, appending the result to out.
  void feed(std::string_view bytes, std::string& out);
  // The export ended: appends what is held (an unpaired high surrogate as U+FFFD, a held
  // CR as the LF it stands for). Bytes fed after finish() are ignored.
  void finish(std::string& out);

  // True once every further byte passes unchanged: not UTF-16, and the line-end rule
  // has been ruled out. Callers may then read the rest of the export without feeding it.
  bool passesThrough() const;
  bool utf16() const { return encoding_ == Encoding::kUtf16; }
  bool macLineEnds() const { return lineEnds_.lineEnds() == LineEnds::kCr; }

 private:
  enum class Encoding : std::uint8_t { kUndecided, kBytes, kUtf16 };

  void decideEncoding(std::string& out);
  void decodeUtf16(std::string_view bytes, std::string& out);
  void putLineEnds(std::string_view decoded, std::string& out);

  Encoding encoding_ = Encoding::kUndecided;
  std::string head_;  // raw bytes held until the encoding is decided (at most 6)
  Utf16LeDecoder utf16_;
  std::string units_;  // scratch for one chunk's decoded UTF-16

  // kLf: CRs stay; kCr: every CR that no LF follows becomes LF.
  LineEndsFinder lineEnds_{MacLineEndsStart::kPtTabStart};
  bool heldCr_ = false;  // a CR whose next byte has not come
  bool finished_ = false;
};

// The tag line of an export whose first decoded bytes are `head`: the bytes before the
// first LF, when that LF is among the first kExportFirstLineLimit bytes; nothing
// otherwise.
std::optional<std::string_view> dataFileTagLine(std::string_view head);

// The import's field-name list that a tag line chooses. The tags are the line without a
// leading EF BB BF and one trailing CR, split at TAB, blanks trimmed around each. When
// the first "PT" is column 1 and the first "AU", "TI" and "SO" each lie in columns 2 to
// 255, not at 2, 10 and 18: one name per column up to the last of the three, column 1
// "PT", those columns "AU", "TI", "SO", every other column the next unused of T1..T7,
// T11..T17 and then T17 again. Otherwise empty: every field in table order.
std::vector<std::string> importFieldNames(std::string_view tagLine);

}  // namespace tav
