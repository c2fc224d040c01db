// Tests of an export's text: encodings, line ends in every chunking, the format's look.
#include "records/export_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace tav {
namespace {

using Lines = std::vector<std::string>;
// U+FFFD as UTF-8, three bytes. It is a std::string so that the tables below can join it to
// literals with +.
const std::string kFffd = "\xEF\xBF\xBD";

// How the bytes reach the decoder: fed, read into its room, or the first chunk fed and
// the others read, as a file's reader does.
enum class Way { kFed, kRead, kFirstFed };
// A failure message prints the way as its number: 0 is fed, 1 is read, 2 is first fed and then
// read.
constexpr Way kWays[] = {Way::kFed, Way::kRead, Way::kFirstFed};

// apart: the lines after the first are taken apart (see takeLinesApart), as those of
// tab-delimited text are once its tag line has told the format.
Lines decodeLines(std::string_view in, TextEncoding e, std::size_t chunk, Way way,
                  bool apart = false) {
  // The encoding is handed in, never found from the bytes, so a row with a mark has to name the
  // matching encoding itself.
  LineDecoder d(e);
  Lines out;
  std::string_view line;
  // Takes every line that is complete so far. Each is copied into out, because the view dies with
  // the next nextLine or feed.
  const auto take = [&] {
    while (d.nextLine(line)) {
      out.emplace_back(line);
      // Set only once a line is out, so the first line is still split in the default mode; later
      // calls just set the same flag again.
      if (apart) d.takeLinesApart();
    }
  };
  // Empty input never enters this loop: finish alone must then give no line.
  for (std::size_t at = 0; at < in.size(); at += chunk) {
    const std::string_view bytes = in.substr(at, chunk);
    if (way == Way::kFed || (way == Way::kFirstFed && at == 0)) {
      d.feed(bytes);
    } else {
      // Room is asked for a whole chunk even when fewer bytes are left, as a file read does. Five
      // bytes in chunks of 2 commit 2, 2 and 1, so the last commit is shorter than its room.
      const std::span<char> room = d.space(chunk);
      EXPECT_EQ(room.size(), chunk);
      std::copy(bytes.begin(), bytes.end(), room.begin());
      d.commit(bytes.size());
    }
    // Lines are taken between chunks, so the decoder has to go on correctly after part of its text
    // was handed out, also when a CR and its LF arrive in different chunks.
    take();
  }
  d.finish();
  // Some lines are complete only after finish, such as the "b" of "a\nb", which has no line end.
  take();
  // Numbers start at 1 and the last line was just taken, so its number equals the count, and it is
  // 0 when there was no line.
  EXPECT_EQ(d.lineNumber(), out.size());
  return out;
}

// The first line end settles the rule for the whole text. In "a\r\r\nb" a CR comes first, so each
// CR ends a line and the LF after the second is dropped: "a", "", "b". In "x\r\na\r\r\nb" LF ends
// lines, one CR before it goes and the other becomes a blank: "x", "a ", "b".
TEST(LineDecoder, SplitsLinesByTheFirstLineEndInAnyChunking) {
  const auto u8 = TextEncoding::kUtf8;
  const struct {
    const char* what;
    // The UTF-16 rows hold NUL bytes, so they give their length: 10 is the mark's 2 bytes and four
    // units of 2.
    std::string in;
    TextEncoding encoding;
    Lines lines;
  } cases[] = {
      {"LF", "a\nb\n", u8, {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", u8, {"a", "b"}},
      {"lone CR in an LF file is a blank", "x\na\rb\nc", u8, {"x", "a b", "c"}},
      {"only one CR before LF goes", "x\r\na\r\r\nb", u8, {"x", "a ", "b"}},
      {"CRs of every kind after a CR LF first line",
       "h\r\na\rb\r\nc\r\r\n\r\n\rd\r",
       u8,
       {"h", "a b", "c ", "", " d "}},
      {"a first line ending in CR CR is Mac", "a\r\r\nb", u8, {"a", "", "b"}},
      {"lone CR after a CR LF first line", "a\r\nb\rc\r\n", u8, {"a", "b c"}},
      {"last line without an end", "a\nb", u8, {"a", "b"}},
      {"empty lines stay", "a\n\n\nb\n", u8, {"a", "", "", "b"}},
      {"empty text", "", u8, {}},
      {"one line end", "\n", u8, {""}},
      {"Mac", "a\rb\rc", u8, {"a", "b", "c"}},
      {"Mac: an LF is a blank", "a\rb\nc\r", u8, {"a", "b c"}},
      {"Mac: CR LF is one end", "a\rb\r\nc\r", u8, {"a", "b", "c"}},
      {"Mac: empty lines stay", "a\r\rb\r", u8, {"a", "", "b"}},
      {"a lone CR ending the text", "a\r", u8, {"a"}},
      {"mark dropped",
       "\xEF\xBB\xBF"
       "a\nb",
       TextEncoding::kUtf8Marked,
       {"a", "b"}},
      {"mark alone", "\xEF\xBB\xBF", TextEncoding::kUtf8Marked, {}},
      {"marked UTF-8 repaired",
       "\xEF\xBB\xBF"
       "a\xFF\n",
       TextEncoding::kUtf8Marked,
       {"a" + kFffd}},
      {"marked UTF-8: sequences cut anywhere, CRs settled after a repair",
       "\xEF\xBB\xBF"
       "M\xC3\xBCller\r\n\xF0\x9F\x98\x80\r\xE2\x82\xAC\r\n\xC0\xAF\rb\r\nc\xE2\x82\r\nd\xF0\x9F",
       TextEncoding::kUtf8Marked,
       {"M\xC3\xBCller", "\xF0\x9F\x98\x80 \xE2\x82\xAC", kFffd + kFffd + " b", "c" + kFffd,
        "d" + kFffd}},
      {"UTF-8 without a mark keeps every byte",
       "\xC3\xA9\xFF\n\xE2\x82",
       u8,
       {"\xC3\xA9\xFF", "\xE2\x82"}},
      {"UTF-16 with mark and CR LF",
       std::string("\xFF\xFE"
                   "a\0\r\0\n\0\xE9\0",
                   10),
       TextEncoding::kUtf16Le,
       {"a", "\xC3\xA9"}},
      {"UTF-16 Mac",
       std::string("\xFF\xFE"
                   "a\0\r\0b\0\r\0",
                   10),
       TextEncoding::kUtf16Le,
       {"a", "b"}},
      {"Windows-1252",
       "Caf\xE9 \x80\x99\n\x81\x8D\x8F\x90\x9D",
       TextEncoding::kWindows1252,
       {"Caf\xC3\xA9 \xE2\x82\xAC\xE2\x84\xA2", kFffd + kFffd + kFffd + kFffd + kFffd}},
      // Runs of ASCII longer than the 64 bytes the check takes at a time.
      {"Windows-1252, long runs",
       std::string(70, 'a') + "\xE9" + std::string(64, 'b') + "\xFF\n\x80" + std::string(9, 'c'),
       TextEncoding::kWindows1252,
       {std::string(70, 'a') + "\xC3\xA9" + std::string(64, 'b') + "\xC3\xBF",
        "\xE2\x82\xAC" + std::string(9, 'c')}},
  };
  for (const auto& c : cases) {
    // Size 1 cuts every CR LF, mark and multi-byte sequence; the largest size passes the text in
    // one piece. The floor of 1 keeps the empty text from being skipped, as its size of 0 would
    // end the loop before any check.
    for (std::size_t chunk = 1; chunk <= std::max<std::size_t>(c.in.size(), 1); ++chunk) {
      for (const Way way : kWays) {
        // Taking lines apart changes only when a CR is removed, so both settings must give the
        // same lines.
        for (const bool apart : {false, true}) {
          EXPECT_EQ(decodeLines(c.in, c.encoding, chunk, way, apart), c.lines)
              << c.what << ", chunks of " << chunk << ", way " << static_cast<int>(way)
              << (apart ? ", lines apart" : "");
        }
      }
    }
  }
}

TEST(LineDecoder, ChoosesTheEncodingFromTheStartOrTheWholeFile) {
  const struct {
    std::string start;
    // False means the start does not settle the encoding. FF FE followed by "P" and a NUL is
    // UTF-16, but followed by "PT" it is a stray mark before 8-bit text.
    bool chosen;
    TextEncoding encoding;
    std::string_view name;
  } cases[] = {
      {"\xFF\xFEP", true, TextEncoding::kUtf16Le, "UTF-16"},
      {std::string("\xFF\xFEP\0T\0", 6), true, TextEncoding::kUtf16Le, "UTF-16"},
      {"\xFF\xFEPT\tAU", false, TextEncoding::kUtf8, "UTF-8"},
      {"\xEF\xBB\xBFPT", true, TextEncoding::kUtf8Marked, "UTF-8"},
      {"\xFE\xFFP", false, TextEncoding::kUtf8, "UTF-8"},
      {"\xEF\xBB", false, TextEncoding::kUtf8, "UTF-8"},
      {"PT\t", false, TextEncoding::kUtf8, "UTF-8"},
  };
  for (const auto& c : cases) {
    // Starts as UTF-8, which is also what every row without a choice expects afterwards.
    TextEncoding e = TextEncoding::kUtf8;
    EXPECT_EQ(exportEncodingFromStart(c.start, e), c.chosen) << c.start;
    EXPECT_EQ(e, c.encoding) << c.start;
    EXPECT_EQ(textEncodingName(e), c.name) << c.start;
  }
  // The result is the number of bytes to skip: 2 for a stray FF FE, 0 when the mark belongs to
  // UTF-16 or there is none.
  EXPECT_EQ(exportStrayMark("\xFF\xFEPT\tAU"), 2u);
  EXPECT_EQ(exportStrayMark(std::string("\xFF\xFEP\0T\0", 6)), 0u);
  EXPECT_EQ(exportStrayMark("PT\tAU"), 0u);
  // Where the start leaves the choice open, one yes or no decides between UTF-8 and Windows-1252.
  EXPECT_EQ(exportEncodingFromCheck(true), TextEncoding::kUtf8);
  EXPECT_EQ(exportEncodingFromCheck(false), TextEncoding::kWindows1252);
  EXPECT_EQ(textEncodingName(TextEncoding::kWindows1252), "Windows-1252");
}

// Near misses stand beside the accepted lines. "PT" alone has no second tag, and
// "PT\tAuthors\tTitle" has names that are no tags. A Title column is not enough for Scopus CSV:
// "Name,Title,Year" is kNone.
TEST(SniffExport, TellsTheFormatOrWhatTheFileLooksLike) {
  const auto none = ExportFormat::kNone;
  const struct {
    std::string line;
    ExportFormat format;
    // The rows spell the wording out instead of using kLooksRis and its like, so a changed text
    // fails here.
    std::string_view looks;
  } cases[] = {
      {"FN Clarivate Analytics Web of Science", ExportFormat::kPlainText, ""},
      {"FN Thomson Reuters Web of Science\xE2\x84\xA2 FastSave", ExportFormat::kPlainText, ""},
      {"FN", ExportFormat::kPlainText, ""},
      {"PT\tAU\tTI\tSO", ExportFormat::kTabDelimited, ""},
      {" PT \t AU \t", ExportFormat::kTabDelimited, ""},
      {"PT\tAU\tAU\tC1\tZ9\t", ExportFormat::kTabDelimited, ""},
      {"FNX", none, "text that begins with neither FN nor a PT tag line"},
      {"PT", none, "text that begins with neither FN nor a PT tag line"},
      {"PT\t", none, "tab-separated text without the PT tag line"},
      {"PT\tAuthors\tTitle", none, "tab-separated text without the PT tag line"},
      {"AU\tPT\tTI", none, "tab-separated text without the PT tag line"},
      {"@article{WOS:000123,", none, "a BibTeX file"},
      {" @Book(key, title = {A, B}", none, "a BibTeX file"},
      {"@ not, bibtex", none, "comma-separated values"},
      {"TY  - JOUR", none, "a RIS file"},
      {"Authors,Title,Year", ExportFormat::kScopusCsv, ""},
      {"\"Title\",\"EID\"", ExportFormat::kScopusCsv, ""},
      {"Source title,Title", ExportFormat::kScopusCsv, ""},
      {"Name,Title,Year", none, "comma-separated values"},
      {"Authors,Year,EID", none, "comma-separated values"},
      {"Authors;Title;Year", none, "values separated by ';', as a spreadsheet saves them"},
      {"%PDF-1.7", none, "a PDF document"},
      {std::string("PK\x03\x04\x14\0", 6), none, "a ZIP archive or an office document"},
      {std::string("\x7F"
                   "ELF\x02\x01\0",
                   7),
       none, "binary data"},
      {"  <!DOCTYPE html>", none, "HTML or XML"},
      {"", none, "its first line is blank"},
  };
  for (const auto& c : cases) {
    const SniffResult r = sniffExport(c.line);
    EXPECT_EQ(r.format, c.format) << c.line;
    // Compared for recognized formats too, where looks must stay empty.
    EXPECT_EQ(r.looks, c.looks) << c.line;
  }
}

}  // namespace
}  // namespace tav
