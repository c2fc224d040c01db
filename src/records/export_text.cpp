// The text of an export: encodings, the line-end rule and the look at its first line.
#include "records/export_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/text.h"
#include "records/scopus_csv.h"

namespace tav {
namespace {

// Windows-1252's bytes 80 to 9F; 0 marks the five it leaves unassigned. Every other byte
// is the code point of its value.
constexpr std::array<std::uint16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Every CR (or LF) in a line that is not its line end becomes a blank.
void blankOut(char* begin, std::size_t size, char c) {
  for (char* p = begin; (p = static_cast<char*>(std::memchr(p, c, size - (p - begin))));) {
    *p++ = ' ';
  }
}

}  // namespace

std::string_view textEncodingName(TextEncoding e) {
  switch (e) {
    case TextEncoding::kUtf8:
    case TextEncoding::kUtf8Marked:
      return "UTF-8";
    case TextEncoding::kUtf16Le:
      return "UTF-16";
    case TextEncoding::kWindows1252:
      return "Windows-1252";
  }
  return "";
}

namespace {

// A stray FF FE as the Windows-1252 decoding makes it: U+00FF U+00FE.
constexpr std::string_view kStrayMarkAs1252 = "\xC3\xBF\xC3\xBE";

}  // namespace

void textAppendWindows1252(std::string_view bytes, std::string& out) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // ASCII stands as it is: a run of it goes out at once.
    const std::size_t run = utfAsciiRunEnd(bytes, at);
    out.append(bytes.substr(at, run - at));
    if (run == bytes.size()) return;
    at = run;
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c < 0xA0) {
      const std::uint16_t cp = kWindows1252High[c - 0x80];
      utfPutUtf8(cp == 0 ? kUtfReplacement : cp, out);
    } else {
      utfPutUtf8(c, out);
    }
  }
}

std::string_view exportFormatName(ExportFormat f) {
  switch (f) {
    case ExportFormat::kTabDelimited:
      return "tab-delimited";
    case ExportFormat::kPlainText:
      return "plain text";
    case ExportFormat::kScopusCsv:
      return "Scopus CSV";
    case ExportFormat::kNone:
      break;
  }
  return "not an export";
}

// ===== Lines =====

void LineDecoder::feed(std::string_view bytes) {
  if (finished_) return;
  dropHandedOut();
  decode(bytes);
}

bool LineDecoder::readsInPlace() const {
  return encoding_ == TextEncoding::kUtf8 || encoding_ == TextEncoding::kUtf8Marked;
}

std::span<char> LineDecoder::space(std::size_t n) {
  if (finished_) return {};
  dropHandedOut();
  if (!readsInPlace()) {
    if (raw_.size() < n) raw_.resize(n);
    return {raw_.data(), n};
  }
  // A sequence the last read cut stands before the next bytes, so that they are checked
  // as one; it stays held too, should nothing be read.
  const std::string_view held = utf8_.held();
  const std::size_t at = end_ + held.size();
  if (text_.size() < at + n) text_.resize(at + n);
  std::memcpy(text_.data() + end_, held.data(), held.size());
  return {text_.data() + at, n};
}

void LineDecoder::commit(std::size_t n) {
  if (finished_) return;
  if (!readsInPlace()) {
    decode(std::string_view(raw_.data(), n));
    return;
  }
  const std::size_t from = end_;
  if (encoding_ == TextEncoding::kUtf8Marked) {
    end_ = utf8_.feedInPlace(text_, from, from + utf8_.held().size() + n);
  } else {
    end_ += n;
  }
  took(from);
}

// Lines already handed out are dropped once per chunk, not once per line.
void LineDecoder::dropHandedOut() {
  if (at_ == 0) return;
  std::memmove(text_.data(), text_.data() + at_, end_ - at_);
  end_ -= at_;
  scanned_ -= std::min(scanned_, at_);
  settled_ -= std::min(settled_, at_);
  at_ = 0;
}

void LineDecoder::finish() {
  if (finished_) return;
  const std::size_t from = end_;
  text_.resize(end_);
  if (encoding_ == TextEncoding::kUtf16Le) utf16_.finish(text_);
  if (encoding_ == TextEncoding::kUtf8Marked) utf8_.finish(text_);
  end_ = text_.size();
  lineEnds_.feed(text().substr(from));
  lineEnds_.finish();
  finished_ = true;
  settleCarriageReturns();
}

void LineDecoder::decode(std::string_view bytes) {
  const std::size_t from = end_;
  // The decoders append: the room past the text goes.
  text_.resize(end_);
  switch (encoding_) {
    case TextEncoding::kUtf8:
      text_.append(bytes);
      break;
    case TextEncoding::kUtf8Marked:
      utf8_.feed(bytes, text_);
      break;
    case TextEncoding::kUtf16Le:
      utf16_.feed(bytes, text_);
      break;
    case TextEncoding::kWindows1252:
      textAppendWindows1252(bytes, text_);
      break;
  }
  end_ = text_.size();
  took(from);
}

// Text from `from` on is new, fed or read in place: its line ends are looked at once.
void LineDecoder::took(std::size_t from) {
  // The marks that nextLine drops hold no CR or LF, so the finder may see them.
  lineEnds_.feed(text().substr(from));
  settleCarriageReturns();
}

// With LF line ends, a CR before an LF is taken out (lines apart: off the line, by
// nextLine) and any other CR becomes a blank: once for each new stretch of text, as it is
// decoded, not once for each line. A CR that ends the text so far waits for the byte after
// it.
void LineDecoder::settleCarriageReturns() {
  if (lineEnds_.lineEnds() != LineEnds::kLf) return;
  std::size_t end = end_;
  if (!finished_ && end > settled_ && text_[end - 1] == '\r') --end;
  if (settled_ >= end) return;
  char* const base = text_.data();
  const char* from = base + settled_;
  const char* const stop = base + end;
  if (linesApart_) {
    for (char* cr = base + settled_;
         (cr = static_cast<char*>(std::memchr(cr, '\r', stop - cr))) != nullptr; ++cr) {
      if (cr + 1 == base + end_ || cr[1] != '\n') *cr = ' ';
    }
    settled_ = end;
    return;
  }
  char* to = base + settled_;
  while (const auto* cr = static_cast<const char*>(std::memchr(from, '\r', stop - from))) {
    const std::size_t run = static_cast<std::size_t>(cr - from);
    if (to != from) std::memmove(to, from, run);
    to += run;
    if (cr + 1 == base + end_ || cr[1] != '\n') *to++ = ' ';
    from = cr + 1;
  }
  const auto rest = static_cast<std::size_t>(stop - from);
  if (to != from) std::memmove(to, from, rest);
  to += rest;
  const auto kept = static_cast<std::size_t>(to - base);
  // A CR that waits for the byte after it moves up.
  std::memmove(to, stop, end_ - end);
  end_ -= end - kept;
  scanned_ = std::min(scanned_, settled_);
  settled_ = kept;
}

bool LineDecoder::nextLine(std::string_view& line) {
  if (!bomChecked_) {
    if (end_ < kStrayMarkAs1252.size() && !finished_) return false;
    const std::string_view start = text();
    std::size_t mark = 0;
    if (start.starts_with(kUtf8Bom)) {
      mark = kUtf8Bom.size();
    } else if (encoding_ == TextEncoding::kUtf8 && start.starts_with(kUtf16LeBom)) {
      mark = kUtf16LeBom.size();
    } else if (encoding_ == TextEncoding::kWindows1252 && start.starts_with(kStrayMarkAs1252)) {
      mark = kStrayMarkAs1252.size();
    }
    at_ = scanned_ = mark;
    bomChecked_ = true;
  }
  if (lineEnds_.lineEnds() == LineEnds::kUndecided) return false;
  const bool mac = lineEnds_.lineEnds() == LineEnds::kCr;
  if (mac && dropLf_) {
    if (at_ == end_ && !finished_) return false;  // the byte after the CR is to come
    if (at_ < end_ && text_[at_] == '\n') ++at_;
    dropLf_ = false;
  }
  const char lineEnd = mac ? '\r' : '\n';
  const char* const found =
      textFindByte(text_.data() + std::max(at_, scanned_), text_.data() + end_, lineEnd);
  const std::size_t end =
      found != nullptr ? static_cast<std::size_t>(found - text_.data()) : std::string::npos;
  std::size_t size = 0;
  if (end != std::string::npos) {
    size = end - at_;
  } else if (finished_ && at_ < end_) {
    size = end_ - at_;
  } else {
    scanned_ = end_;
    return false;
  }
  char* const begin = text_.data() + at_;
  const std::size_t next = end == std::string::npos ? end_ : end + 1;
  if (mac) blankOut(begin, size, '\n');
  if (linesApart_ && !mac && size > 0 && begin[size - 1] == '\r') --size;
  line = std::string_view(begin, size);
  at_ = scanned_ = next;
  dropLf_ = mac && end != std::string::npos;
  ++lineNumber_;
  return true;
}

bool LineDecoder::continuationRun(std::string_view& run) {
  static_assert(kExportPlainContinuation == "   ");
  if (!bomChecked_ || lineEnds_.lineEnds() != LineEnds::kLf || at_ >= end_) return false;
  const char* const first = text_.data() + at_;
  // The text's last line is not among them: once the text has ended, its final byte is
  // no line end of the run.
  const char* const stop = text_.data() + end_ - (finished_ ? 1 : 0);
  const char* at = first;
  const char* lastEnd = nullptr;
  std::uint64_t lines = 0;
  // The continuation's blanks, then a byte that begins a value: a line of blanks and
  // TABs alone is no line of the run.
  while (stop - at > 3 && at[0] == ' ' && at[1] == ' ' && at[2] == ' ' && at[3] != ' ' &&
         at[3] != '\t' && at[3] != '\n') {
    const char* const lf = textFindByte(at + 4, stop, '\n');
    if (lf == nullptr) break;
    lastEnd = lf;
    at = lf + 1;
    ++lines;
  }
  if (lines == 0) return false;
  run = std::string_view(first + 3, static_cast<std::size_t>(lastEnd - first) - 3);
  at_ = scanned_ = static_cast<std::size_t>(at - text_.data());
  lineNumber_ += lines;
  return true;
}

// ===== Sniffing =====

namespace {

// The tab-delimited rule of sniffExport.
bool looksTabDelimited(std::string_view line) {
  std::size_t column = 0, named = 0;
  bool tags = true;
  exportForEachTag(line, [&](std::string_view tag) {
    if (column++ == 0 && tag != "PT") tags = false;
    if (tag.empty()) return;
    if (!exportIsTabTag(tag)) tags = false;
    ++named;
  });
  return tags && named >= 2;
}

// "@article{key," and the like: an entry type of letters, then its opening brace.
bool looksBibTex(std::string_view lead) {
  if (!lead.starts_with('@')) return false;
  std::size_t at = 1;
  while (at < lead.size() && ((lead[at] | 0x20) >= 'a' && (lead[at] | 0x20) <= 'z')) ++at;
  return at > 1 && at < lead.size() && (lead[at] == '{' || lead[at] == '(');
}

bool looksBinary(std::string_view line) {
  for (const char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\t' && c != 0x1A) return true;
  }
  return false;
}

}  // namespace

SniffResult sniffExport(std::string_view line) {
  line = line.substr(0, kExportFirstLineLimit);
  if (line.starts_with("FN") && exportIsPlainFieldLine(line)) {
    return {ExportFormat::kPlainText, {}};
  }
  if (looksTabDelimited(line)) return {ExportFormat::kTabDelimited, {}};
  if (scopusIsHeader(line)) return {ExportFormat::kScopusCsv, {}};
  const std::string_view lead = textTrimBoth(line);
  std::string_view looks;
  if (line.starts_with("%PDF")) {
    looks = "a PDF document";
  } else if (line.starts_with("PK\x03\x04")) {
    looks = "a ZIP archive or an office document";
  } else if (line.starts_with("{\\rtf")) {
    looks = "a rich-text document";
  } else if (looksBinary(line)) {
    looks = "binary data";
  } else if (lead.starts_with('<')) {
    looks = "HTML or XML";
  } else if (lead.empty()) {
    looks = "its first line is blank";
  } else if (looksBibTex(lead) || lead == "Scopus") {
    looks = kLooksBibTex;
  } else if (line.starts_with("TY  -")) {
    looks = kLooksRis;
  } else if (line.find('\t') != std::string_view::npos) {
    looks = "tab-separated text without the PT tag line";
  } else if (line.find(';') != std::string_view::npos && line.find(',') == std::string_view::npos) {
    looks = kLooksSemicolons;
  } else if (line.find(',') != std::string_view::npos || line.find(';') != std::string_view::npos) {
    looks = "comma-separated values";
  } else {
    looks = "text that begins with neither FN nor a PT tag line";
  }
  return {ExportFormat::kNone, looks};
}

std::string_view sniffAdvice(std::string_view looks) {
  if (looks == kLooksRis || looks == kLooksBibTex) {
    return "such exports lack the cited references: export from the service as Plain text or "
           "Tab-delimited, with Full Record and Cited References, or from Scopus as CSV with "
           "all information";
  }
  if (looks == kLooksSemicolons) return "use the CSV file as exported, with ',' between values";
  return "export from the service as Plain text or Tab-delimited, with Full Record and Cited "
         "References, or from Scopus as CSV with all information";
}

}  // namespace tav
