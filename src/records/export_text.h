// The text of an export: its encoding found from its bytes, decoded to UTF-8 and cut into
// lines by the line-end rule, and a look at its start that tells which format it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/export_format.h"
#include "base/utf.h"

namespace tav {

// The name the report prints: "UTF-8", "UTF-8" (with a byte-order mark: the same name),
// "UTF-16", "Windows-1252".
std::string_view textEncodingName(TextEncoding e);

// Appends the UTF-8 of Windows-1252 bytes to out; the five bytes the code page leaves
// unassigned (81 8D 8F 90 9D) become U+FFFD.
void textAppendWindows1252(std::string_view bytes, std::string& out);

// Turns a file's bytes, fed in chunks of any size, into UTF-8 lines:
//   - the encoding is given (see exportEncodingFromStart); a UTF-16LE or UTF-8
//     byte-order mark is dropped, and so is a stray FF FE before 8-bit text;
//     UTF-8 with a mark has each invalid byte replaced by U+FFFD;
//   - with Mac line ends (LineEndsFinder, MacLineEndsStart::kAnyStart), every CR ends a
//     line, an LF right after one is dropped, and any other LF becomes a blank;
//   - otherwise LF ends a line, one CR before it is dropped, and any other CR becomes a
//     blank, so that no line is ever broken by one.
// A last line without a line end is a line too; so no line follows a final line end.
class LineDecoder {
 public:
  explicit LineDecoder(TextEncoding encoding) : encoding_(encoding) {}
  void feed(std::string_view bytes);
  // The same for a caller that reads the bytes into the decoder rather than feeding them:
  // space(n) gives room for n bytes, commit(m) takes the first m put there (a read of none
  // need not commit). UTF-8 is read straight into the text, at its end, and is copied
  // only from an invalid byte on; other encodings are read apart and decoded as feed does.
  // The room stays valid until the next feed, finish or space; the lines handed out go, as
  // with feed.
  std::span<char> space(std::size_t n);
  void commit(std::size_t n);
  // No more bytes come: the last line, if it had no line end, becomes complete.
  void finish();
  // Sets line to the next complete line and returns true; false when none is complete
  // (feed more, or the text has ended). The view stays valid until the next feed,
  // finish or nextLine.
  bool nextLine(std::string_view& line);
  // Hands out at once the next complete lines, as long as each begins with
  // kExportPlainContinuation and a byte that is neither a blank nor a TAB nor its line end:
  // run is the text from after the first continuation to the end of the last such line, the
  // line ends and the further continuations within it, as they stand. The text's last line
  // is not among them, nor is any under Mac line ends: false when the next line is not such
  // a line (take it with nextLine). For the lines that continue a field of plain text,
  // which most lines do.
  bool nextContinuationRun(std::string_view& run) {
    // Asked after every field line, most of which no continuation follows: its first byte
    // tells.
    if (at_ < end_ && text_[at_] != ' ') return false;
    return continuationRun(run);
  }
  // The caller takes each line on its own from here on, never a run of lines in place
  // (tab-delimited text): a CR before an LF then stays in the text and is only taken off
  // the line handed out, so that the text is not moved up by a byte at every line end.
  void takeLinesApart() { linesApart_ = true; }
  // True once the text has ended and nextLine has given all of it: the line it gave
  // last was the last line.
  bool atEnd() const { return finished_ && at_ >= end_; }
  // The 1-based number of the line nextLine gave last.
  std::uint64_t lineNumber() const { return lineNumber_; }
  bool macLineEnds() const { return lineEnds_.lineEnds() == LineEnds::kCr; }
  // The decoded text not yet handed out: the start of a line that has not ended (so a
  // caller can look at a first line that never ends without holding a whole file).
  std::string_view pending() const { return text().substr(at_); }

 private:
  std::string_view text() const { return {text_.data(), end_}; }
  bool continuationRun(std::string_view& run);
  bool readsInPlace() const;
  void dropHandedOut();
  void decode(std::string_view bytes);
  void took(std::size_t from);
  void settleCarriageReturns();

  TextEncoding encoding_;
  Utf16LeDecoder utf16_;
  Utf8Repair utf8_;
  // Decoded text not yet handed out as lines, up to end_; past it, room for the next read
  // (kept between reads, since growing a string writes every byte it adds).
  std::string text_;
  std::size_t end_ = 0;
  std::string raw_;          // the bytes of a read that are decoded into text_
  std::size_t at_ = 0;       // where in text_ the next line starts
  std::size_t scanned_ = 0;  // how far past at_ no line end was found
  // LF line ends: text_ up to here holds no CR but line ends (and, lines apart, the CRs
  // before them)
  std::size_t settled_ = 0;
  bool bomChecked_ = false;
  bool finished_ = false;
  bool dropLf_ = false;      // Mac line ends: the last line ended in a CR, an LF may follow
  bool linesApart_ = false;  // see takeLinesApart
  LineEndsFinder lineEnds_{MacLineEndsStart::kAnyStart};
  std::uint64_t lineNumber_ = 0;
};

// What the start of a file holds.
enum class ExportFormat : std::uint8_t { kNone, kTabDelimited, kPlainText, kScopusCsv };

// The report's name of a format: "tab-delimited", "plain text" or "Scopus CSV".
std::string_view exportFormatName(ExportFormat f);

struct SniffResult {
  ExportFormat format = ExportFormat::kNone;
  // For kNone, what the file looks like, for "<file>: not an export (<looks>)":
  // "empty", "a PDF document", "comma-separated values", "binary data", ...
  std::string_view looks;
};

// Tells the format from the first line of the decoded text (the byte-order mark taken
// off), of which it reads kExportFirstLineLimit bytes at most. Plain text: the line is a
// field line of the tag FN (see exportIsPlainFieldLine). Tab-delimited: the line's first
// tag (see exportForEachTag) is "PT", there is a second tag, and every tag is one a tag
// line may hold (exportIsTabTag; empty ones allowed, as a final TAB makes one). Scopus
// CSV: see scopusIsHeader. Anything else is kNone, with a short description of what it
// looks like (Scopus's RIS and BibTeX exports with the advice to export CSV).
SniffResult sniffExport(std::string_view firstLine);

// What sniffExport says of the exports of citation managers and of a CSV file that a
// spreadsheet saved again: each gets advice of its own (see sniffAdvice).
inline constexpr std::string_view kLooksRis = "a RIS file";
inline constexpr std::string_view kLooksBibTex = "a BibTeX file";
inline constexpr std::string_view kLooksSemicolons =
    "values separated by ';', as a spreadsheet saves them";

// What to do about a file that is no export, given what it looks like: which export to
// make instead, or how to mend the file.
std::string_view sniffAdvice(std::string_view looks);

}  // namespace tav
