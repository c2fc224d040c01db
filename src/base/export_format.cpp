// The service's export formats: tags, kinds of fields, encodings and line ends.
#include "base/export_format.h"

#include "base/utf.h"

namespace tav {
namespace {

// The start that Mac line ends ask for under kPtTabStart. The byte-order mark is
// optional, so a match may skip it.
constexpr std::string_view kPtTabStart = "\xEF\xBB\xBFPT\t";
constexpr std::size_t kPtTabAfterMark = 3;

}  // namespace

// ===== Tags and fields =====

bool exportIsTabTag(std::string_view tag) {
  if (tag.empty() || tag.size() > kExportTabTagMax) return false;
  for (const char c : tag) {
    if (!exportIsTagByte(textUpperByte(c))) return false;
  }
  return true;
}

// ===== Encodings =====

bool exportStartsUtf16(std::string_view start, ShortMarkedStart ifShort) {
  if (!start.starts_with(kUtf16LeBom)) return false;
  if (start.size() < kExportUtf16StartSize) return ifShort == ShortMarkedStart::kUtf16;
  return start[3] == '\0' && start[5] == '\0';
}

bool exportEncodingFromStart(std::string_view start, TextEncoding& out) {
  if (exportStartsUtf16(start, ShortMarkedStart::kUtf16)) {
    out = TextEncoding::kUtf16Le;
  } else if (start.starts_with(kUtf8Bom)) {
    out = TextEncoding::kUtf8Marked;
  } else {
    return false;
  }
  return true;
}

std::size_t exportStrayMark(std::string_view start) {
  // A file too short to tell is taken for UTF-16: its mark is no stray one.
  return start.starts_with(kUtf16LeBom) && !exportStartsUtf16(start, ShortMarkedStart::kUtf16)
             ? kUtf16LeBom.size()
             : 0;
}

// ===== Line ends =====

LineEnds LineEndsFinder::feed(std::string_view text) {
  while (decided_ == LineEnds::kUndecided && !text.empty()) {
    if (cr_) {
      decided_ = text.front() == '\n' ? LineEnds::kLf : LineEnds::kCr;
    } else if (start_ == MacLineEndsStart::kPtTabStart && startAt_ < kPtTabStart.size()) {
      const char c = text.front();
      if (startAt_ == 0 && c == kPtTabStart[kPtTabAfterMark]) startAt_ = kPtTabAfterMark;
      if (c != kPtTabStart[startAt_]) decided_ = LineEnds::kLf;
      ++startAt_;
      text.remove_prefix(1);
    } else {
      const std::size_t end = text.find_first_of("\r\n");
      if (end == std::string_view::npos) break;
      if (text[end] == '\n') {
        decided_ = LineEnds::kLf;
      } else {
        cr_ = true;
        text.remove_prefix(end + 1);
      }
    }
  }
  return decided_;
}

LineEnds LineEndsFinder::finish() {
  if (decided_ == LineEnds::kUndecided) decided_ = cr_ ? LineEnds::kCr : LineEnds::kLf;
  return decided_;
}

}  // namespace tav
