// Tests of reading exports from files: each rule of both layouts, and the refusals.
#include "records/export_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/test_temp_dir.h"
#include "records/export_file.h"

namespace tav {
namespace {

using Strings = std::vector<std::string>;

// A record as "TAG=value" (tab) or "TAG:line/line" (plain) fields joined by " | ".
std::string show(const Record& r) {
  std::string s;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const RecordField f = r.field(i);
    if (i > 0) s += " | ";
    s.append(f.tag);
    // The mark tells the layout the field came from, so each expected string checks the field's
    // source along with its text.
    s += f.source != FieldSource::kPlainLines ? '=' : ':';
    bool first = true;
    // Empty pieces are kept: a bare AU line continued by "Lee, B" shows as "AU:/Lee, B", which is
    // why a flag and not the text so far decides on the slash.
    textSplit(f.text, kExportPlainLineBreak, SplitPieces::kEvery, [&](std::string_view line) {
      if (!first) s += '/';
      s.append(line);
      first = false;
    });
  }
  return s;
}

// The result of one reading as plain strings, so that whole lists of records and warnings compare
// with EXPECT_EQ.
struct Read {
  ExportFileSummary summary;
  Strings records;
  Strings warnings;
};

// Takes the bytes through a real file, so that finding the encoding and the format is tested along
// with the reading. The file lives in a temporary directory of this call.
Read readBytes(std::string_view bytes) {
  TestTempDir dir;
  dir.write("export.txt", bytes);
  Read r;
  r.summary = readExportFile(dir.file("export.txt"),
                             [&](const Record& rec) { r.records.push_back(show(rec)); });
  for (const ReadWarning& w : r.summary.warnings) {
    r.warnings.push_back(std::to_string(w.line) + ": " + w.message);
  }
  return r;
}

// How the chunks reach the stream: fed, or read into its room after a first one fed, as
// a file's reader does.
enum class Way { kFed, kRead };

// The same bytes given to the stream in chunks of `chunk` bytes: a record refers to the
// lines where they lie until they move, so every chunking must read the same records.
// The records and then the warnings, with their line numbers.
Strings readInChunks(std::string_view bytes, TextEncoding encoding, std::size_t chunk, Way way) {
  ExportFileSummary s;
  s.encoding = encoding;
  Strings read;
  const RecordCallback each = [&](const Record& rec) { read.push_back(show(rec)); };
  ExportStream stream(s, each);
  const auto take = [&](std::string_view piece, bool first) {
    if (way == Way::kFed || first) return stream.feed(piece);
    // Room for a whole chunk is asked for, but the last piece may be shorter, so commit gets the
    // bytes really copied: 10 bytes in chunks of 4 are 4 fed, then 4 and 2 committed.
    const std::span<char> room = stream.space(chunk);
    std::copy(piece.begin(), piece.end(), room.begin());
    return stream.commit(piece.size());
  };
  for (std::size_t at = 0; at < bytes.size() && take(bytes.substr(at, chunk), at == 0);
       at += chunk) {
  }
  stream.finish();
  for (const ReadWarning& w : s.warnings) read.push_back(std::to_string(w.line) + ": " + w.message);
  return read;
}

// One input and what reading it must give. Warnings are written as "line: message" and tags stand
// in the order first met; what names the case when an expectation fails.
struct ReaderCase {
  const char* what;
  std::string in;
  Strings records;
  Strings warnings;
  Strings tags;
};

// Reads each input once through a file, then through the stream at each chunk size from 1 to one
// byte less than its length, in both ways. An input of 20 bytes is so read 39 times in all, and
// each CR LF, line and multi-byte sequence gets cut somewhere.
void expectReads(const std::vector<ReaderCase>& cases, ExportFormat format) {
  for (const auto& c : cases) {
    const Read r = readBytes(c.in);
    EXPECT_EQ(r.summary.status, ExportFileStatus::kRead) << c.what;
    EXPECT_EQ(r.summary.format, format) << c.what;
    EXPECT_EQ(r.records, c.records) << c.what;
    EXPECT_EQ(r.summary.records, c.records.size()) << c.what;
    EXPECT_EQ(r.warnings, c.warnings) << c.what;
    EXPECT_EQ(r.summary.tags, c.tags) << c.what;
    // Records first and warnings after them, the order in which readInChunks returns its list.
    Strings whole = c.records;
    whole.insert(whole.end(), c.warnings.begin(), c.warnings.end());
    for (std::size_t chunk = 1; chunk < c.in.size(); ++chunk) {
      EXPECT_EQ(readInChunks(c.in, r.summary.encoding, chunk, Way::kFed), whole)
          << c.what << ", chunks of " << chunk;
      EXPECT_EQ(readInChunks(c.in, r.summary.encoding, chunk, Way::kRead), whole)
          << c.what << ", chunks of " << chunk << " read into the room";
    }
  }
}

TEST(ExportReader, ReadsEachRuleOfTheTabDelimitedLayout) {
  const std::vector<ReaderCase> cases = {
      {"tags trimmed, a final TAB, CR LF",
       "PT \t AU\tTI\t\r\nJ\tSmith, A\tA title\t\r\n",
       {"PT=J | AU=Smith, A | TI=A title"},
       {},
       {"PT", "AU", "TI"}},
      {"missing values are empty",
       "PT\tAU\tTI\nJ\tSmith\n",
       {"PT=J | AU=Smith"},
       {},
       {"PT", "AU", "TI"}},
      {"a value past the last tag",
       "PT\tAU\nJ\tA\textra\nB\tC\n",
       {"PT=J | AU=A", "PT=B | AU=C"},
       {"2: values past the last tag dropped"},
       {"PT", "AU"}},
      {"blank values past a final TAB", "PT\tAU\t\nJ\tA\t \t\n", {"PT=J | AU=A"}, {}, {"PT", "AU"}},
      {"a tag standing twice keeps the values of both columns",
       "PT\tAU\tAU\tTI\nJ\t\tLee\tT\nB\tKim\tPark\tU\n",
       {"PT=J | AU=Lee | TI=T", "PT=B | AU=Kim | AU=Park | TI=U"},
       {"1: the tag AU stands twice: the values of every AU column are kept"},
       {"PT", "AU", "TI"}},
      {"a one-letter tag is read like any other",
       "PT\tN\tUT\nJ\t62\tW1\n",
       {"PT=J | N=62 | UT=W1"},
       {},
       {"PT", "N", "UT"}},
      {"values under no tag make no record",
       "PT\t\tAU\nJ\t\tA\n\tx\n \tx\t\tmore\n",
       {"PT=J | AU=A"},
       {"3: no value under any tag: no record", "4: values past the last tag dropped",
        "4: no value under any tag: no record"},
       {"PT", "AU"}},
      {"blank values and blank lines",
       "PT\tAU\tTI\n\t \t\nJ\t   \t x \n\n",
       {"PT=J | TI= x "},
       {},
       {"PT", "AU", "TI"}},
      {"quotes are ordinary",
       "PT\tTI\nJ\t\"Quoted\" title\n",
       {"PT=J | TI=\"Quoted\" title"},
       {},
       {"PT", "TI"}},
      {"byte-order mark", "\xEF\xBB\xBFPT\tAU\nJ\tA", {"PT=J | AU=A"}, {}, {"PT", "AU"}},
      {"a mark: sequences cut anywhere, invalid ones replaced",
       "\xEF\xBB\xBFPT\tAU\tTI\r\nJ\tM\xC3\xBCller\t\xF0\x9F\x98\x80 "
       "\xFF\xE2\x82\xAC\r\nB\tC\xE2\x82\r\n",
       {"PT=J | AU=M\xC3\xBCller | TI=\xF0\x9F\x98\x80 \xEF\xBF\xBD\xE2\x82\xAC",
        "PT=B | AU=C\xEF\xBF\xBD"},
       {},
       {"PT", "AU", "TI"}},
      {"Mac line ends", "PT\tAU\rJ\tA\rB\tC\r", {"PT=J | AU=A", "PT=B | AU=C"}, {}, {"PT", "AU"}},
      {"a lone CR inside a value",
       "PT\tTI\r\nJ\tTwo\rparts\r\n",
       {"PT=J | TI=Two parts"},
       {},
       {"PT", "TI"}},
      {"tag line alone", "PT\tAU\n", {}, {}, {"PT", "AU"}},
  };
  expectReads(cases, ExportFormat::kTabDelimited);
}

TEST(ExportReader, ReadsEachRuleOfThePlainTextLayout) {
  const std::string head = "FN Clarivate Analytics Web of Science\nVR 1.0\n";
  const std::vector<ReaderCase> cases = {
      {"fields and continuation lines",
       head + "PT J\nAU Smith, A\n   Lee, B\nTI A long\n   title\nER\n\nEF\n",
       {"PT:J | AU:Smith, A/Lee, B | TI:A long/title"},
       {},
       {"PT", "AU", "TI"}},
      {"a line of blanks inside a field is no line of it",
       head + "PT J\nAU A\n   \n   B\n  \t \nER\nEF\n",
       {"PT:J | AU:A/B"},
       {},
       {"PT", "AU"}},
      {"a field whose first line is empty, continued",
       head + "PT J\nAU\n   Lee, B\nTI \n   title\nER\nEF\n",
       {"PT:J | AU:/Lee, B | TI:/title"},
       {},
       {"PT", "AU", "TI"}},
      {"no ER and no EF",
       head + "PT J\nTI T\n",
       {"PT:J | TI:T"},
       {"3: the record that starts here has no ER: it ends at the end of the file",
        "4: the file ends without EF"},
       {"PT", "TI"}},
      {"EF ends an open record",
       head + "PT J\nEF\n",
       {"PT:J"},
       {"3: the record that starts here has no ER: EF ends it"},
       {"PT"}},
      {"PT inside a record",
       head + "PT J\nTI A\nPT B\nTI C\nER\nEF\n",
       {"PT:J | TI:A", "PT:B | TI:C"},
       {"5: PT inside the record from line 3: a new record starts here"},
       {"PT", "TI"}},
      {"a line that is no field",
       head + "PT J\nthis is no field\nX\nER\nEF\n",
       {"PT:J"},
       {"4: not a field line: skipped", "5: not a field line: skipped"},
       {"PT"}},
      {"a continuation line with no field",
       head + "   loose\nPT J\nER\nEF\n",
       {"PT:J"},
       {"3: a continuation line with no field before it: skipped"},
       {"PT"}},
      {"a field outside a record",
       head + "TI T\nPT J\nER\nEF\n",
       {"PT:J"},
       {"3: a field outside a record: skipped"},
       {"PT"}},
      {"a tag standing twice in a record keeps both",
       head + "PT J\nEM a@x\nCR One\nEM b@y\nER\nPT B\nEM c@z\nER\nEF\n",
       {"PT:J | EM:a@x | CR:One | EM:b@y", "PT:B | EM:c@z"},
       {"6: the tag EM stands twice in the record: both are kept"},
       {"PT", "EM", "CR"}},
      {"a record with no value is dropped",
       head + "PT J\nER\nPT\nTI   \nER\nPT B\nER\nEF\n",
       {"PT:J", "PT:B"},
       {"5: a record with no value: dropped"},
       {"PT", "TI"}},
      {"a final 0x1A on a line of its own", head + "PT J\nER\nEF\n\x1A", {"PT:J"}, {}, {"PT"}},
      {"a final 0x1A after the last line", head + "PT J\nER\nEF\x1A", {"PT:J"}, {}, {"PT"}},
      {"a 0x1A before the end stays",
       head + "PT J\nTI A\x1A\nER\nEF\n",
       {"PT:J | TI:A\x1A"},
       {},
       {"PT", "TI"}},
      {"files pasted together",
       head + "PT J\nER\nEF\n" + head + "PT B\nER\nEF\n",
       {"PT:J", "PT:B"},
       {},
       {"PT"}},
      {"a mark, an invalid byte and a sequence cut by the end",
       "\xEF\xBB\xBF"
       "FN x\nPT J\nAU Ca\xC3\xB1\xC3\xB3n, \xC0\n   L\xC3\xA9\nTI "
       "\xE2\x82\xAC\nER\nEF\xF0\x9F\x98",
       {"PT:J | AU:Ca\xC3\xB1\xC3\xB3n, \xEF\xBF\xBD/L\xC3\xA9 | TI:\xE2\x82\xAC"},
       {"7: not a field line: skipped", "7: the file ends without EF"},
       {"PT", "AU", "TI"}},
      {"CR LF, a mark, an empty value",
       "\xEF\xBB\xBF"
       "FN x\r\nPT J\r\nAB\r\nER\r\nEF\r\n",
       {"PT:J | AB:"},
       {},
       {"PT", "AB"}},
      {"blanks kept inside lines",
       head + "PT J\nTI  two  blanks \n   next\nER\nEF\n",
       {"PT:J | TI: two  blanks /next"},
       {},
       {"PT", "TI"}},
  };
  expectReads(cases, ExportFormat::kPlainText);
}

TEST(ExportReader, KeepsTwentyWarningsAndCountsTheRest) {
  std::string in = "FN x\nPT J\n";
  // Four letters with no blank in third place make no field line, so each of these lines brings a
  // warning without ending the open record.
  for (int i = 0; i < 50; ++i) in += "junk\n";
  const Read r = readBytes(in + "ER\nEF\n");
  EXPECT_EQ(r.warnings.size(), kWarningsKept);
  EXPECT_EQ(r.summary.warningCount, 50u);
  EXPECT_EQ(r.records, Strings{"PT:J"});
}

TEST(ExportReader, CountsRecordsWithoutUtAndWithCitedReferences) {
  // Rows two and four lack a UT, the second because its value is blanks alone. Rows one and two
  // have a CR. The fourth still counts as a record, through its PT.
  const Read r = readBytes("PT\tUT\tCR\nJ\tWOS:1\tRef A\nJ\t  \tRef B\nJ\tWOS:3\t\nJ\t\t\n");
  EXPECT_EQ(r.summary.records, 4u);
  EXPECT_EQ(r.summary.recordsWithoutUt, 2u);
  EXPECT_EQ(r.summary.recordsWithCr, 2u);
}

TEST(ExportReader, RefusesWhatIsNoExport) {
  const struct {
    const char* what;
    // A std::string holds the zero bytes of the binary case, which is built with its length of 11;
    // a char pointer would end at the first zero.
    std::string in;
    std::string_view looks;
  } cases[] = {
      {"empty file", "", "empty"},
      {"a mark alone", "\xEF\xBB\xBF", "empty"},
      {"UTF-16 mark alone", "\xFF\xFE", "empty"},
      {"PDF", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", "a PDF document"},
      {"CSV without Scopus's columns", "Name,Title,Year\nSmith,A,2020\n", "comma-separated values"},
      {"binary",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0\0\0\n",
                   11),
       "binary data"},
      {"a first line longer than a tag line can be", std::string(200000, 'x'),
       "text that begins with neither FN nor a PT tag line"},
  };
  for (const auto& c : cases) {
    // Counts the records handed out: a refused input must give none, not merely a bad status at
    // the end.
    int calls = 0;
    TestTempDir dir;
    dir.write("in.txt", c.in);
    const ExportFileSummary s = readExportFile(dir.file("in.txt"), [&](const Record&) { ++calls; });
    EXPECT_EQ(s.status, ExportFileStatus::kNotExport) << c.what;
    EXPECT_EQ(s.looks, c.looks) << c.what;
    EXPECT_EQ(calls, 0) << c.what;
  }
}

TEST(ExportReader, ReportsAFileThatCannotBeRead) {
  TestTempDir dir;
  const ExportFileSummary s = readExportFile(dir.file("missing.txt"), nullptr);
  EXPECT_EQ(s.status, ExportFileStatus::kFileError);
  EXPECT_EQ(s.fsCode, kFsNotFound);
  const ExportFileSummary folder = readExportFile(dir.path().string(), nullptr);
  EXPECT_EQ(folder.status, ExportFileStatus::kFileError);
  EXPECT_NE(folder.fsCode, 0);
}

// A file longer than a chunk (65,536 bytes) has its later chunks read into the stream's
// own text: wherever a chunk's end cuts a sequence, and with an invalid byte among them,
// it reads as the whole text fed at once does.
TEST(ExportReader, ReadsTheChunksOfALongFileIntoTheStream) {
  const std::string row = "J\tCaf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\n";
  // A row is 17 bytes, so pads of 0 to 16 shift the rows one byte at a time until a chunk's end
  // has fallen on each byte of a row.
  for (std::size_t pad = 0; pad < row.size(); ++pad) {
    std::string in = "\xEF\xBB\xBFPT\tTI\n" + std::string(pad, 'x') + "\n";
    const std::size_t first = in.size();
    std::size_t rows = 0;
    for (; in.size() < 200000; ++rows) in += row;
    // The rows begin at 10 + pad, so this is byte 136,012 + pad, past the 131,072 bytes of two
    // chunks. The 2 steps over J and TAB to the C.
    in[first + 8000 * row.size() + 2] = '\xFF';  // in the third chunk, for its C
    const Read r = readBytes(in);
    // The byte-order mark settles the encoding, so the invalid byte is replaced instead of turning
    // the file into Windows-1252.
    ASSERT_EQ(r.summary.encoding, TextEncoding::kUtf8Marked) << pad;
    Strings read = r.records;
    read.insert(read.end(), r.warnings.begin(), r.warnings.end());
    EXPECT_EQ(read, readInChunks(in, r.summary.encoding, in.size(), Way::kFed)) << pad;
    // A line of x's is a record with a PT alone; with a pad of 0 the line is empty and gives none,
    // so the index below shifts by one too.
    ASSERT_EQ(r.records.size(), rows + (pad > 0 ? 1 : 0)) << pad;
    EXPECT_EQ(r.records[8000 + (pad > 0 ? 1 : 0)],
              "PT=J | TI=\xEF\xBF\xBD"
              "af\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80")
        << pad;
  }
}

TEST(ExportReader, DecodesWindows1252WhenTheFileIsNoValidUtf8) {
  // The accents are Windows-1252 bytes; the 0x99 only makes sure the whole file, not its
  // start, decides: it stands past the first chunk the reader takes.
  std::string in = "PT\tAU\tTI\r\nJ\tM\xFCller, J\t\xC9tude des caf\xE9s\r\n";
  for (int i = 0; i < 3000; ++i) in += "J\tX\tPlain title\r\n";
  in += "J\tY\tTrade\x99 mark\r\n";
  Read r = readBytes(in);
  EXPECT_EQ(r.summary.encoding, TextEncoding::kWindows1252);
  ASSERT_EQ(r.records.size(), 3002u);
  EXPECT_EQ(r.records.front(), "PT=J | AU=M\xC3\xBCller, J | TI=\xC3\x89tude des caf\xC3\xA9s");
  // In Windows-1252 0x99 is the trade mark sign, U+2122, while Latin-1 has a control code there:
  // this tells the two apart.
  EXPECT_EQ(r.records.back(), "PT=J | AU=Y | TI=Trade\xE2\x84\xA2 mark");
  // The same file as valid UTF-8 keeps its bytes.
  r = readBytes("PT\tAU\nJ\tM\xC3\xBCller\n");
  EXPECT_EQ(r.summary.encoding, TextEncoding::kUtf8);
  EXPECT_EQ(r.records, Strings{"PT=J | AU=M\xC3\xBCller"});
}

// Some Windows exports put the UTF-16 mark FF FE before 8-bit text: the mark goes, and
// the rest is read as its bytes say.
TEST(ExportReader, DropsAStrayUtf16MarkBefore8BitText) {
  // P and T follow the mark with no zero byte between them, so this is no UTF-16. 0xFC is no valid
  // UTF-8, which leaves Windows-1252.
  Read r = readBytes("\xFF\xFEPT\tAU\r\nJ\tM\xFCller, J\r\n");
  EXPECT_EQ(r.summary.status, ExportFileStatus::kRead);
  EXPECT_EQ(r.summary.encoding, TextEncoding::kWindows1252);
  EXPECT_EQ(r.records, Strings{"PT=J | AU=M\xC3\xBCller, J"});
  r = readBytes("\xFF\xFEPT\tAU\r\nJ\tM\xC3\xBCller, J\r\n");
  // FF and FE never occur in valid UTF-8, so this result depends on the mark being left out of the
  // check.
  EXPECT_EQ(r.summary.encoding, TextEncoding::kUtf8);
  EXPECT_EQ(r.records, Strings{"PT=J | AU=M\xC3\xBCller, J"});
}

// The look at a file's first chunk gives its format, and a tab-delimited export's tags as
// the whole reading of it does; a tag the chunk cuts is not taken for one of its own.
TEST(ExportReader, TheFirstChunkTellsTheFormatAndTheTagLine) {
  // Gives little-endian UTF-16 for ASCII text alone: each character is followed by a zero byte,
  // "PT" becoming 50 00 54 00 after the mark.
  const auto utf16 = [](std::string_view text) {
    std::string out = "\xFF\xFE";
    for (const char c : text) out += {c, '\0'};
    return out;
  };
  // A tag line longer than the first chunk (65,536 bytes), which ends inside ABCD.
  std::string cut = "PT\tAU";
  // The filling ends at byte 65,534, so the chunk holds A and B and the next begins with C. Taken
  // as it stands, AB would be a tag of its own; the text after the last TAB is given up instead,
  // and the run of empty tags makes no columns.
  cut += std::string(65534 - cut.size(), '\t') + "ABCD\tXY\r\nJ\tA\r\n";
  const struct {
    const char* what;
    std::string in;
    ExportFormat format;
    Strings tags;
    // It is false for the cut line, whose whole reading adds ABCD and XY, and for plain text,
    // whose tags come from its records.
    bool asRead;  // the whole reading gives the same tags
  } cases[] = {
      {"tags of its own, a final TAB",
       "\xEF\xBB\xBFPT\tAU\tXY\tn1\t\r\nJ\tA\tB\tC\r\n",
       ExportFormat::kTabDelimited,
       {"PT", "AU", "XY", "n1"},
       true},
      {"UTF-16",
       utf16("PT\tAU\tZZ\r\nJ\tA\tB\r\n"),
       ExportFormat::kTabDelimited,
       {"PT", "AU", "ZZ"},
       true},
      {"a tag twice",
       "PT\tEM\t EM \tUT\nJ\ta\tb\tWOS:1\n",
       ExportFormat::kTabDelimited,
       {"PT", "EM", "UT"},
       true},
      {"Mac line ends",
       "PT\tAU\tZZ\rJ\tA\tB\r",
       ExportFormat::kTabDelimited,
       {"PT", "AU", "ZZ"},
       true},
      {"a tag line alone, without a line end",
       "PT\tAU\tZZ",
       ExportFormat::kTabDelimited,
       {"PT", "AU", "ZZ"},
       true},
      {"a tag line longer than the chunk", cut, ExportFormat::kTabDelimited, {"PT", "AU"}, false},
      {"plain text: its tags stand in its records",
       "FN x\nVR 1.0\nPT J\nXY v\nER\nEF\n",
       ExportFormat::kPlainText,
       {},
       false},
      {"Scopus",
       "Authors,Author full names,Title,Year,Source title,Document Type,EID\n",
       ExportFormat::kScopusCsv,
       {},
       false},
      {"no export", "%PDF-1.4\n", ExportFormat::kNone, {}, false},
      {"empty", "", ExportFormat::kNone, {}, false},
  };
  for (const auto& c : cases) {
    TestTempDir dir;
    dir.write("in.txt", c.in);
    InputSpool spool;
    const ExportFileStart start = exportFileStart(dir.file("in.txt"), spool);
    EXPECT_EQ(start.format, c.format) << c.what;
    EXPECT_EQ(start.tags, c.tags) << c.what;
    if (c.asRead) {
      EXPECT_EQ(readExportFile(dir.file("in.txt"), nullptr).tags, c.tags) << c.what;
    }
  }
  InputSpool spool;
  TestTempDir dir;
  // A file that cannot be opened is not reported as an error here: it looks the same as one whose
  // format is unknown.
  const ExportFileStart missing = exportFileStart(dir.file("missing.txt"), spool);
  EXPECT_EQ(missing.format, ExportFormat::kNone);
  EXPECT_TRUE(missing.tags.empty());
}

}  // namespace
}  // namespace tav
