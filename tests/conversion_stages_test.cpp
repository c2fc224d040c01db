// End to end: what each stage of a conversion writes (the rewritten export, both tables,
// the lists and the record file), byte for byte, and the closing line that counts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/conversion_fixture.h"

namespace tav::conversion_test {
namespace {

// Columns are taken by position, not by their tags: the third one, tagged TI here, lands in T1, so
// TI and SO stay empty in the table and the outputs.
TEST_F(Conversion, WorkedExportGivesEverySevenFiles) {
  // The literal is split after \xff because a hex escape would otherwise take the C as another
  // digit. The two leading bytes and the \xff inside the value are both gone from data2.txt.
  writeExport(
      "\xff\xfePT\tAU\tTI\r\nJ\tSmith, J; Doe, A\tA title\r\nJ\tLee, K\tB\xff"
      "C\r\n");
  const ProgramResult r = run();
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.errors, "");
  // The tag line is dropped, each tab becomes a quote, comma, quote, and one quote opens the whole
  // text. Line ends add no quotes, so the second record starts with a bare J whose closing quote
  // then counts as part of the value.
  EXPECT_EQ(read("data2.txt"), "\"J\",\"Smith, J; Doe, A\",\"A title\r\nJ\",\"Lee, K\",\"BC\r\n");

  const std::string temp = read("temp.dbf");
  // 487 is a 162-byte header, 18 rows of 18 bytes and the end-of-file byte. A row is the deletion
  // flag, a name of 10, a type of 1, and a length and decimals of 3 each.
  ASSERT_EQ(temp.size(), 487u);
  EXPECT_EQ(le32(temp, 4), 18u);
  EXPECT_EQ(temp.substr(162, 18), " PT        c  4   ");
  EXPECT_EQ(temp.substr(180, 18), " au        c999   ");
  EXPECT_EQ(temp.substr(162 + 17 * 18, 18), " so        c200   ");
  EXPECT_EQ(temp.back(), '\x1A');

  const std::string table = read("tavrin.dbf");
  ASSERT_EQ(table.size(), kEmptyTableLen + 2 * kRecordLen);
  EXPECT_EQ(le32(table, 4), 2u);
  EXPECT_EQ(table.back(), '\x1A');
  // Offsets count from the deletion flag at 0: PT starts at 1, AU at 5 and T1 at 5 + 999 = 1004.
  // The five bytes read here are the flag and PT.
  EXPECT_EQ(field(1, 0, 5), " J   ");
  EXPECT_EQ(field(1, 5, 999), padded("Smith, J; Doe, A", 999));
  EXPECT_EQ(field(1, 1004, 2), "A ");
  EXPECT_EQ(field(2, 0, 5), " J\"  ");
  EXPECT_EQ(field(2, 5, 999), padded("Lee, K", 999));
  EXPECT_EQ(field(2, 1004, 2), "BC");

  EXPECT_EQ(dbfReaderView(work_.file("tavrin.dbf"), aside_.file("reader")),
            "header version=0x03 count=2 headerlen=" + std::to_string(kHeaderLen) +
                " recordlen=" + std::to_string(kRecordLen) + " date=" + todayIso() + "\n" +
                workingFields() + readerRecord(1, "J", "Smith, J; Doe, A", "A") +
                readerRecord(2, "J\"", "Lee, K", "BC") + "deleted 0\n");

  // Line ends stand between values, not after the last, so two empty titles give a single one
  // before the end-of-file byte.
  EXPECT_EQ(read("ti.txt"), "\r\n\x1A");
  EXPECT_EQ(read("so.txt"), "\r\n\x1A");
  EXPECT_EQ(read("au.txt"), "Smith, J; Doe, A\r\nLee, K\x1A");
  // PT J is written for both records although the second one's stored PT is J with a quote. A
  // further author is indented by two spaces; the third before Doe is the one that followed the
  // semicolon.
  EXPECT_EQ(read("wos.txt"), std::string(kHeader) +
                                 "\r\nVR 1.0\r\n"
                                 "\r\nPT J\r\nAU Smith, J\r\n   Doe, A\r\nTI \r\nSO \r\n"
                                 "\r\nPT J\r\nAU Lee, K\r\nTI \r\nSO \r\n\x1A");
}

TEST_F(Conversion, EmptyExportGivesOneBlankRecord) {
  writeExport("");
  ASSERT_EQ(run().exitCode, 0);
  // Only the opening quote is written, yet the import still appends a record, which the outputs
  // then treat like any other.
  EXPECT_EQ(read("data2.txt"), "\"");
  EXPECT_EQ(read("tavrin.dbf").size(), kEmptyTableLen + kRecordLen);
  for (const char* list : {"ti.txt", "so.txt", "au.txt"}) EXPECT_EQ(read(list), "\x1A") << list;
  const std::string wos = read("wos.txt");
  // 43 bytes of heading, 10 for its line end and the version line, 8 for the blank line and PT J,
  // 5 for each of the three empty tags, and the end-of-file byte.
  EXPECT_EQ(wos.size(), 77u);
  EXPECT_EQ(wos, std::string(kHeader) + "\r\nVR 1.0\r\n\r\nPT J\r\nAU \r\nTI \r\nSO \r\n\x1A");
}

TEST_F(Conversion, WorkedRecordFile) {
  writeExport(std::string(kColumnTags) + record("Smith, J; Doe, A", "A title", "Src One") +
              record("Lee, K", "Other title", "Src Two"));
  ASSERT_EQ(run().exitCode, 0);
  EXPECT_EQ(read("ti.txt"), "A title\r\nOther title\x1A");
  EXPECT_EQ(read("so.txt"), "Src One\r\nSrc Two\x1A");
  EXPECT_EQ(read("au.txt"), "Smith, J; Doe, A\r\nLee, K\x1A");
  const std::string wos = read("wos.txt");
  EXPECT_EQ(wos.size(), 157u);
  EXPECT_EQ(wos, std::string(kHeader) +
                     "\r\nVR 1.0\r\n"
                     "\r\nPT J\r\nAU Smith, J\r\n   Doe, A\r\nTI A title\r\nSO Src One\r\n"
                     "\r\nPT J\r\nAU Lee, K\r\nTI Other title\r\nSO Src Two\r\n\x1A");
}

// The split keeps empty parts: a leading, trailing or doubled semicolon gives an empty author
// line. Spaces before a semicolon survive, while those at the end of the whole string, which look
// like the field's padding, are dropped.
TEST_F(Conversion, AuthorStringsAreSplitAtEverySemicolon) {
  writeExport(std::string(kColumnTags) + record(";Lead, A", "t", "s") +
              record("Tail, B;", "t", "s") + record("One, C;;Two, D", "t", "s") +
              record("Pad, E  ; Next, F ;Last, G  ", "t", "s"));
  ASSERT_EQ(run().exitCode, 0);
  // Starts with a line end because it closes the last author line.
  const std::string group = "\r\nTI t\r\nSO s\r\n";
  EXPECT_EQ(read("wos.txt"),
            std::string(kHeader) + "\r\nVR 1.0\r\n" + "\r\nPT J\r\nAU \r\n  Lead, A" + group +
                "\r\nPT J\r\nAU Tail, B\r\n  " + group + "\r\nPT J\r\nAU One, C\r\n  \r\n  Two, D" +
                group + "\r\nPT J\r\nAU Pad, E  \r\n   Next, F \r\n  Last, G" + group + "\x1A");
}

TEST_F(Conversion, QuoteInsideTitleCutsItAndACommaAfterItShiftsTheColumns) {
  // Columns 11, 16 and 17 carry distinct values so that so.txt shows how far the columns moved:
  // c17 means by exactly one, c16 would mean two.
  const auto line = [](std::string_view title) {
    return exportLine({{1, "J"},
                       {2, "A, B"},
                       {10, title},
                       {11, "c11"},
                       {16, "c16"},
                       {17, "c17"},
                       {18, "Source"}});
  };
  writeExport(std::string(kColumnTags) + line("The \"big\" idea") +
              line("The \"big\" idea, again"));
  ASSERT_EQ(run().exitCode, 0);
  // Without a later comma only the title is cut; with one the rest of the title
  // becomes column 11 and the source receives column 17.
  EXPECT_EQ(read("ti.txt"), "The\r\nThe\x1A");
  EXPECT_EQ(read("so.txt"), "Source\r\nc17\x1A");
  // T11 follows TI, at 1018 + 200 = 1218. It holds the text after the comma without its leading
  // space, cut to two characters.
  EXPECT_EQ(field(2, 1218, 2), "ag");
}

// Each value is longer than its field. The lists and the record file show the same cut, at 999 for
// authors and 200 for title and source.
TEST_F(Conversion, LongValuesAreCutAtTheFieldWidths) {
  const std::string authors(1200, 'a'), title(250, 't'), source(300, 's');
  writeExport(std::string(kColumnTags) + record(authors, title, source));
  ASSERT_EQ(run().exitCode, 0);
  EXPECT_EQ(read("au.txt"), std::string(999, 'a') + "\x1A");
  EXPECT_EQ(read("ti.txt"), std::string(200, 't') + "\x1A");
  EXPECT_EQ(read("so.txt"), std::string(200, 's') + "\x1A");
  EXPECT_EQ(read("wos.txt"), std::string(kHeader) + "\r\nVR 1.0\r\n\r\nPT J\r\nAU " +
                                 std::string(999, 'a') + "\r\nTI " + std::string(200, 't') +
                                 "\r\nSO " + std::string(200, 's') + "\r\n\x1A");
}

// The line after the run counts the records and each kind of value cut at its column
// width: a value of exactly the width is whole, and the first record, which the import
// reads twice, counts once.
TEST_F(Conversion, ClosingLineCountsRecordsAndCutValues) {
  const std::string all = "ti.txt, so.txt, au.txt and wos.txt";
  const struct {
    const char* what;
    std::vector<std::string> records;
    std::string line;
  } cases[] = {
      {"everything fits",
       {record(std::string(999, 'a'), std::string(200, 't'), std::string(200, 's'))},
       "Converted 1 record into " + all + "."},
      {"one of each kind, and two of one",
       {record("A", std::string(201, 't'), "S"), record(std::string(1000, 'a'), "T", "S"),
        record(std::string(1200, 'a'), "T", std::string(250, 's'))},
       "Converted 3 records into " + all +
           "; cut to fit their columns: 1 title, 1 source and 2 author strings"
           " (tavrin --plain keeps complete records)."},
      {"titles only",
       {record("A", std::string(300, 't'), "S"), record("A", std::string(300, 't'), "S")},
       "Converted 2 records into " + all +
           "; cut to fit their columns: 2 titles (tavrin --plain keeps complete records)."},
  };
  // The cases share one folder, so each run also replaces the files of the one before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text(kColumnTags);
    for (const std::string& r : c.records) text += r;
    writeExport(text);
    const ProgramResult r = run();
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // Matching the end of the output also proves that nothing follows the closing line.
    EXPECT_TRUE(r.output.ends_with("Press any key to continue... \n" + c.line + "\n")) << r.output;
  }
}

// The second export is smaller than the first, so records or bytes left over from the first run
// would show in the sizes and contents.
TEST_F(Conversion, SecondRunWritesEverythingAnew) {
  writeExport(std::string(kColumnTags) + record("First, A", "One", "S1") +
              record("Second, B", "Two", "S2") + record("Third, C", "Three", "S3"));
  ASSERT_EQ(run().exitCode, 0);
  writeExport(std::string(kColumnTags) + record("Only, D", "Four", "S4"));
  ASSERT_EQ(run().exitCode, 0);
  EXPECT_EQ(read("ti.txt"), "Four\x1A");
  EXPECT_EQ(read("au.txt"), "Only, D\x1A");
  EXPECT_EQ(read("tavrin.dbf").size(), kEmptyTableLen + kRecordLen);
  EXPECT_EQ(read("temp.dbf").size(), 487u);
  // The 19th column is empty and last: its opening quote is written, but the line end follows with
  // no closing one.
  EXPECT_EQ(read("data2.txt"),
            "\"J\",\"Only, D\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"Four\",\"\","
            "\"\",\"\",\"\",\"\",\"\",\"\",\"S4\",\"\r\n");
}

TEST_F(Conversion, TableHeadersCarryTodaysDate) {
  writeExport(std::string(kColumnTags) + record("A, B", "T", "S"));
  // The date is taken on both sides of the run, since midnight may pass during it and either day
  // is then right.
  const std::string before = todayBytes();
  ASSERT_EQ(run().exitCode, 0);
  const std::string after = todayBytes();
  for (const char* table : {"temp.dbf", "tavrin.dbf"}) {
    // Bytes 1 to 3 of the header are the year since 1900, the month and the day; byte 0 is the
    // version.
    const std::string date = read(table).substr(1, 3);
    EXPECT_TRUE(date == before || date == after) << table;
    EXPECT_EQ(read(table)[0], '\x03') << table;
  }
}

}  // namespace
}  // namespace tav::conversion_test
