// Tests of the delimited import: the reading rules, the buffer, delimiters and errors.
#include "table/delim_area.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/settings.h"
#include "console/err_stream_testing.h"
#include "console/keyboard.h"
#include "console/keyboard_testing.h"
#include "table/db_create.h"
#include "table/dbf_format.h"
#include "table/table_test_support.h"

namespace tav {
namespace {

using Records = std::vector<std::vector<std::string>>;

// A target table NAME (5), CITY (8), NOTE (3) open in area 1.
class Import : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    recreateTarget();
  }

  // An empty target, open in area 1.
  void recreateTarget() {
    ErrorCatcher errors;
    DBCLOSEALL();
    ASSERT_TRUE(DBCREATE(Value(path("target")),
                         Value(Array{charRow("NAME", 5), charRow("CITY", 8), charRow("NOTE", 3)}),
                         Value(), Value(false), Value("TARGET")));
  }

  // Imports the bytes as "in.txt" and returns every record's fields.
  Records importBytes(std::string_view content, const Value& delimiter = {}) {
    dir_.write("in.txt", content);
    EXPECT_EQ(__DBDELIM(Value(false), Value(path("in.txt")), delimiter, Value(Array{})),
              Value(true));
    return tableRecords();
  }

  static Records tableRecords() {
    Records out;
    WorkArea& area = *areaCurrent();
    for (DBGOTOP(); !DBEOF(); DBSKIP(1)) {
      std::vector<std::string> rec;
      for (std::size_t i = 0; i < area.fieldCount(); ++i) {
        const Value v = fieldGet(area.fieldName(i));
        rec.push_back(v.isText() ? v.text() : std::to_string(v.integer()));
      }
      out.push_back(rec);
    }
    return out;
  }
};

TEST_F(Import, WorkedExampleOfTwoLines) {
  ErrorCatcher errors;
  const std::string file =
      "\x20\x20\x22\x4c\x65\x65\x2c\x20\x41\x6e\x6e\x22\x2c\x52\x6f\x6d\x65\x20\x2c\x22\x78\x79\x22"
      "\x7a\x2c\x65\x78\x74\x72\x61\x0d\x0a"
      "\x22\x4d\x6f\x0d\x0a";
  ASSERT_EQ(file.size(), 37u);
  const Records expected = {
      {"\x4c\x65\x65\x2c\x20", "\x52\x6f\x6d\x65\x20\x20\x20\x20", "\x78\x79\x20"},
      {"\x4d\x6f\x20\x20\x20", "        ", "   "},
  };
  EXPECT_EQ(importBytes(file), expected);
  EXPECT_EQ(errors.count(), 0u);
  EXPECT_EQ(SELECT(), 1);
  EXPECT_EQ(areaFirstFree(), 2);  // the source's area is free again
}

// A source is only read: what would position, take or write records is refused (or has
// nothing to do), and neither its file nor the record read from it changes.
TEST_F(Import, SourceRefusesWhatWouldChangeIt) {
  dir_.write("in.txt", "\"Ann\",\"Oslo\"\r\n\"Bo\",\"Rome\"\r\n");
  DelimArea source;
  source.addField(FieldDef{"NAME", FieldType::kCharacter, 5});
  source.addField(FieldDef{"CITY", FieldType::kCharacter, 8});
  OpenInfo info;
  info.fileName = path("in.txt");
  ASSERT_TRUE(source.open(info));
  std::string_view image;
  ASSERT_TRUE(source.getRec(image));
  const std::string before(image);
  const struct {
    const char* what;
    std::function<bool()> op;
    bool result;
  } cases[] = {
      {"goTo", [&] { return source.goTo(2); }, false},
      {"append", [&] { return source.append(); }, false},
      {"goHot", [&] { return source.goHot(); }, false},
      {"putRec", [&] { return source.putRec(std::string(before.size(), 'x')); }, false},
      {"putValue", [&] { return source.putValue(0, Value("Zed")); }, false},
      {"readHeader", [&] { return source.readHeader(); }, false},
      {"writeHeader", [&] { return source.writeHeader(); }, false},
      {"goCold", [&] { return source.goCold(); }, true},
      {"flush", [&] { return source.flush(); }, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.op(), c.result) << c.what;
    ASSERT_TRUE(source.getRec(image));
    EXPECT_EQ(image, before) << c.what;
    EXPECT_EQ(source.recNo(), 1u) << c.what;
  }
  EXPECT_EQ(before, " Ann  Oslo    ");
  EXPECT_TRUE(source.close());
  EXPECT_EQ(dir_.read("in.txt"), "\"Ann\",\"Oslo\"\r\n\"Bo\",\"Rome\"\r\n");
}

TEST_F(Import, ReadingRules) {
  const std::string blank5(5, ' '), blank8(8, ' '), blank3(3, ' ');
  struct Case {
    const char* what;
    std::string content;
    Records expected;
  } cases[] = {
      {"quoted commas", "\"a,b\",c\r\n", {{"a,b  ", "c       ", blank3}}},
      {"quote inside quotes, no comma after",
       "\"The \"big\" idea\r\n",
       {{"The  ", blank8, blank3}}},
      {"quote inside quotes, comma after",
       "\"The \"big\" ide,Rome,n\r\n",
       {{"The  ", "Rome    ", "n  "}}},
      {"CR LF inside quotes ends the record",
       "\"ab\r\ncd\",x\r\n",
       {{"ab   ", blank8, blank3}, {"cd\"  ", "x       ", blank3}}},
      {"empty line in the middle",
       "a\r\n\r\nb\r\n",
       {{"a    ", blank8, blank3}, {blank5, blank8, blank3}, {"b    ", blank8, blank3}}},
      {"empty file", "", {}},
      {"one quote", "\"", {{blank5, blank8, blank3}}},
      {"only a line end", "\r\n", {{blank5, blank8, blank3}}},
      {"last line without line end",
       "a\r\nb",
       {{"a    ", blank8, blank3}, {"b    ", blank8, blank3}}},
      {"final 0x1A", "a\r\n\x1a", {{"a    ", blank8, blank3}}},
      {"0x1A, NUL, lone CR and LF are data",
       std::string("a\x1a\0\n\r,x\r\n\n,\rx\r\n", 15),
       {{std::string("a\x1a\0\n\r", 5), "x       ", blank3}, {"\n    ", "\rx      ", blank3}}},
      {"blanks skipped, TAB kept", "  a,\tb,  \"c\"\r\n", {{"a    ", "\tb      ", "c  "}}},
      {"surplus values", "a,b,c,d,e\r\n", {{"a    ", "b       ", "c  "}}},
      {"missing values", "a\r\n", {{"a    ", blank8, blank3}}},
      {"value cut at the field", "abcdefgh,0123456789,xyz!\r\n", {{"abcde", "01234567", "xyz"}}},
      {"normalised first line", "\"J\",\"Rome\",\"n\r\n", {{"J    ", "Rome    ", "n  "}}},
      {"normalised later line", "J\",\"Rome\",\"n\r\n", {{"J\"   ", "Rome    ", "n  "}}},
  };
  for (const Case& c : cases) {
    recreateTarget();
    ErrorCatcher errors;
    EXPECT_EQ(importBytes(c.content), c.expected) << c.what;
    EXPECT_EQ(errors.count(), 0u) << c.what;
  }
}

TEST_F(Import, LinesAcrossManyBufferFills) {
  // B is 19 + 6 + 2 = 27 bytes here. Lines of every length from 0 to 60, a line end split
  // over two fills, a 0x1A at the last byte of a fill in mid-file, and values longer than
  // the buffer.
  ErrorCatcher errors;
  std::string content;
  Records expected;
  for (int i = 0; i < 300; ++i) {
    const std::string name = std::to_string(i);
    const std::string city(static_cast<std::size_t>(i % 61),
                           static_cast<char>(i % 3 == 0 ? '\x1a' : 'a' + i % 26));
    content +=
        name + ",\"" + city + "\"," + std::string(static_cast<std::size_t>(i % 7), 'n') + "\r\n";
    std::string cityField = city.substr(0, 8);
    cityField.resize(8, ' ');
    std::string note(static_cast<std::size_t>(std::min(i % 7, 3)), 'n');
    note.resize(3, ' ');
    std::string nameField = name;
    nameField.resize(5, ' ');
    expected.push_back({nameField, cityField, note});
  }
  content += "last";
  expected.push_back({"last ", std::string(8, ' '), "   "});
  content += '\x1a';
  EXPECT_EQ(importBytes(content), expected);
  EXPECT_EQ(errors.count(), 0u);
}

// Values and lines far longer than one look-ahead of the reader's scans: lone CRs and
// stops (quotes, commas) at every distance from each other and from the fills' ends.
TEST_F(Import, LongValuesAndLinesWithLoneCrs) {
  ErrorCatcher errors;
  DBCLOSEALL();
  ASSERT_TRUE(DBCREATE(Value(path("long")), Value(Array{charRow("A", 1500), charRow("B", 4)}),
                       Value(), Value(false)));
  std::string content;
  Records expected;
  for (std::size_t gap = 1; gap < 1400; gap += 97) {
    // A lone CR after every gap bytes, a quoted comma in the middle, a value cut at the
    // field, and surplus values longer than the buffer with lone CRs of their own.
    std::string value;
    for (std::size_t i = 0; value.size() < 1200 + gap; ++i) {
      value += i % gap == gap - 1 ? '\r' : static_cast<char>('a' + i % 26);
    }
    value.insert(value.size() / 2, ",");
    std::string surplus;
    for (std::size_t i = 0; i < 3000; ++i) surplus += i % (gap + 3) == 0 ? '\r' : ',';
    content += "\"" + value + "\",\"b" + std::to_string(gap % 10) + "\"," + surplus + "\r\n";
    std::string field = value.substr(0, 1500);
    field.resize(1500, ' ');
    expected.push_back({field, "b" + std::to_string(gap % 10) + "  "});
  }
  EXPECT_EQ(importBytes(content), expected);
  EXPECT_EQ(errors.count(), 0u);
}

TEST_F(Import, EndOfFileByteAtTheEndOfAFullFill) {
  ErrorCatcher errors;
  // 26 bytes of data and the 0x1A as byte 27: the first fill is exactly the buffer.
  std::string content = "abcdefghij,klmnopqrstuvw\r\n";
  ASSERT_EQ(content.size(), 26u);
  EXPECT_EQ(importBytes(content + '\x1a'), (Records{{"abcde", "klmnopqr", "   "}}));
  // A 0x1A that ends a full fill in mid-file is read again by the next fill and kept.
  // With one field of 20 the buffer is 25 bytes; moving the 0x1A of the third line one
  // byte at a time puts it at the end of a fill in some of the cases.
  for (std::size_t k = 0; k < 19; ++k) {
    DBCLOSEALL();
    ASSERT_TRUE(
        DBCREATE(Value(path("one")), Value(Array{charRow("A", 20)}), Value(), Value(false)));
    const std::string third = std::string(k, 'x') + "\x1a" + "y";
    const std::string lines =
        std::string(20, 'a') + "\r\n" + std::string(20, 'b') + "\r\n" + third + "\r\n";
    std::string field = third;
    field.resize(20, ' ');
    EXPECT_EQ(importBytes(lines),
              (Records{{std::string(20, 'a')}, {std::string(20, 'b')}, {field}}))
        << k;
  }
  EXPECT_EQ(errors.count(), 0u);
}

TEST_F(Import, DelimiterChoices) {
  struct Case {
    Value choice;
    std::string content;
    Records expected;
  } cases[] = {
      {Value("BLANK"), "ab  cd e\r\n", {{"ab   ", "cd      ", "e  "}}},
      {Value("pipe"), "a|\"b\"|c,d\r\n", {{"a    ", "\"b\"     ", "c,d"}}},
      {Value("Tab"), "a\tb c\t\"d\"\r\n", {{"a    ", "b c     ", "\"d\""}}},
      {Value("'"), "'a,b',c\",d\r\n", {{"a,b  ", "c\"      ", "d  "}}},
      {Value(""), "\"a\",b\r\n", {{"\"a\"  ", "b       ", "   "}}},
      {Value(Array{Value("'"), Value(";")}), "'a;b';c,d\r\n", {{"a;b  ", "c,d     ", "   "}}},
      {Value(Array{Value(1), Value("")}), "\"a\",b\r\n", {{"a    ", "b       ", "   "}}},
  };
  for (const Case& c : cases) {
    ErrorCatcher errors;
    DBCLOSEALL();
    ASSERT_TRUE(DBCREATE(Value(path("d")),
                         Value(Array{charRow("NAME", 5), charRow("CITY", 8), charRow("NOTE", 3)}),
                         Value(), Value(false)));
    EXPECT_EQ(importBytes(c.content, c.choice), c.expected) << c.content;
  }
}

TEST_F(Import, NumbersTakeTheTargetsFormAndListsPickFields) {
  ErrorCatcher errors;
  DBCLOSEALL();
  ASSERT_TRUE(DBCREATE(Value(path("n")),
                       Value(Array{charRow("NAME", 4), numRow("QTY", 4, 0), numRow("PRICE", 6, 2)}),
                       Value(), Value(false)));
  EXPECT_EQ(importBytes("\"x\",12,3.456\r\ny,abc,-1\r\nz,123456,1e3\r\n"),
            (Records{{"x   ", "12", "3"}, {"y   ", "0", "-1"}, {"z   ", "1234", "1"}}));
  const std::string file = bytes("n.dbf");
  EXPECT_EQ(file.substr(130, 15), " x     12  3.46");
  EXPECT_EQ(errors.count(), 0u);

  // Only the listed fields, in list order: the first column goes to QTY.
  DBCLOSEALL();
  ASSERT_TRUE(DBCREATE(Value(path("m")), Value(Array{charRow("NAME", 4), numRow("QTY", 4, 0)}),
                       Value(), Value(false)));
  dir_.write("m.txt", "7,x\r\n");
  EXPECT_EQ(__DBDELIM(Value(false), Value(path("m")), Value(), Value(Array{Value("qty ")})),
            Value(true));
  EXPECT_EQ(tableRecords(), (Records{{"    ", "7"}}));
}

// Columns that fill the fields in order copy as whole records; a list that leaves a field
// out sends them value by value. Both give the same bytes, and a number too wide for its
// field (stars) or a field that a short line never reached (blanks) is 0 either way.
TEST_F(Import, WholeRecordsAndValueByValueGiveTheSameBytes) {
  ErrorCatcher errors;
  const std::string content =
      "12,-3.456,x\r\n"
      "123456,9999.9,y\r\n"
      "abc\r\n"
      ",  .5,z\r\n"
      "-0.001,99.995,\r\n"
      "-5.5,-0.005,q\r\n"
      "7\r\n";
  // The record images of each table, after its header and without the end byte.
  const auto records = [&](std::string_view name) {
    const std::string file = bytes(name);
    const std::size_t headerLen =
        dbfGetLe16(reinterpret_cast<const std::uint8_t*>(file.data()) + kDbfHdrHeaderLen);
    return file.substr(headerLen, file.size() - headerLen - 1);
  };
  DBCLOSEALL();
  ASSERT_TRUE(DBCREATE(Value(path("whole")),
                       Value(Array{numRow("A", 4, 0), numRow("B", 6, 2), charRow("C", 1)}), Value(),
                       Value(false)));
  EXPECT_EQ(importBytes(content).size(), 7u);
  DBCLOSEALL();
  const std::string whole = records("whole.dbf");
  EXPECT_EQ(whole,
            "   12 -3.46x"
            " 1234  0.00y"
            "    0  0.00 "
            "    0  0.50z"
            "    0100.00 "
            "   -6 -0.01q"
            "    7  0.00 ");

  ASSERT_TRUE(
      DBCREATE(Value(path("each")),
               Value(Array{numRow("A", 4, 0), numRow("B", 6, 2), charRow("C", 1), charRow("D", 1)}),
               Value(), Value(false)));
  dir_.write("in.txt", content);
  ASSERT_EQ(__DBDELIM(Value(false), Value(path("in.txt")), Value(),
                      Value(Array{Value("A"), Value("B"), Value("C")})),
            Value(true));
  DBCLOSEALL();
  std::string each = records("each.dbf");
  ASSERT_EQ(each.size(), 7u * 13);
  for (std::size_t r = 7; r-- > 0;) each.erase(r * 13 + 12, 1);  // D, never listed
  EXPECT_EQ(each, whole);
  EXPECT_EQ(errors.count(), 0u);
}

// A list of names reads column k into the k-th listed field, one by one: a repeated name
// keeps its later column, unlisted fields stay blank, the reading rules are unchanged.
TEST_F(Import, NameListReadsColumnByColumn) {
  const struct {
    const char* what;
    Array names;
    std::string content;
    Records expected;
  } cases[] = {
      {"reordered, CITY unlisted",
       {Value("note"), Value("NAME")},
       "\"abcd\",\"Lee, Ann\",\"Rome\"\r\nxy,zz\r\n",
       {{"Lee, ", "        ", "abc"}, {"zz   ", "        ", "xy "}}},
      {"a repeated name keeps the later column",
       {Value("NOTE"), Value("NAME"), Value("NOTE"), Value("NOTE")},
       "a,b,c,d\r\ne,f,g\r\n",
       // A line without the later column blanks the field: every listed field is copied.
       {{"b    ", "        ", "d  "}, {"f    ", "        ", "   "}}},
      {"a name the table lacks is left out of the list",
       {Value("NAME"), Value("NOPE"), Value("CITY")},
       "a,b,c\r\n",
       {{"a    ", "b       ", "   "}}},
      {"a quote inside a quoted value shifts the later columns",
       {Value("NAME"), Value("NOTE"), Value("CITY")},
       "\"x\",\"The \"big\" idea, again\",\"Rome\"\r\n",
       {{"x    ", "again\"  ", "The"}}},
  };
  for (const auto& c : cases) {
    recreateTarget();
    dir_.write("in.txt", c.content);
    ErrorCatcher errors;
    EXPECT_EQ(__DBDELIM(Value(false), Value(path("in.txt")), Value(), Value(c.names)), Value(true))
        << c.what;
    EXPECT_EQ(tableRecords(), c.expected) << c.what;
    EXPECT_EQ(errors.count(), 0u) << c.what;
  }
}

// The table on disk is whole as soon as the import ends, long before it is closed: a
// crash or a kill in a later stage leaves every imported record counted. The close then
// writes the same bytes again.
TEST_F(Import, PointerStandsOnTheLastAppendedRecordAndTheFileCountsIt) {
  ErrorCatcher errors;
  importBytes("a\r\nb\r\n");
  DBCLOSEALL();
  ASSERT_TRUE(DBUSEAREA(Value(), Value(), Value(path("target"))));
  dir_.write("in.txt", "c\r\nd\r\n");
  ASSERT_EQ(__DBDELIM(Value(false), Value(path("in.txt"))), Value(true));
  auto* target = static_cast<DbfArea*>(areaCurrent());
  EXPECT_EQ(target->recNo(), 4u);
  EXPECT_FALSE(target->hot());
  const std::string imported = bytes("target.dbf");
  EXPECT_EQ(imported.size(), 130u + 4 * 17 + 1);
  EXPECT_EQ(imported.substr(4, 4), std::string("\x04\0\0\0", 4));
  EXPECT_EQ(imported.back(), '\x1a');
  DBCLOSEALL();
  EXPECT_EQ(bytes("target.dbf"), imported);

  // Nothing imported: the pointer stays where it was.
  ASSERT_TRUE(DBUSEAREA(Value(), Value(), Value(path("target"))));
  DBSKIP(1);
  dir_.write("empty.txt", "");
  ASSERT_EQ(__DBDELIM(Value(false), Value(path("empty.txt"))), Value(true));
  EXPECT_EQ(areaCurrent()->recNo(), 2u);
}

TEST_F(Import, MissingFileIsRetriedOrLeavesTheTargetUnchanged) {
  {
    ErrorCatcher errors;
    EXPECT_EQ(__DBDELIM(Value(false), Value(path("data2"))), Value(false));
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_EQ(errorId(errors.last()), "DELIM/1001 21 RD");
    EXPECT_EQ(errors.last().description, Value("Open error"));
    EXPECT_EQ(errors.last().fileName, path("data2.txt"));
    EXPECT_EQ(errors.last().osCode, 2);
    EXPECT_EQ(errors.seen().back().raiser, "__DBAPP");
    EXPECT_EQ(areaCurrent()->recCount(), 0u);
    EXPECT_EQ(SELECT(), 1);
    EXPECT_EQ(areaFirstFree(), 2);
  }
  ErrorCatcher errors([this](ErrorRecord& rec) {
    if (rec.tries == 2) dir_.write("data2.txt", "a\r\n");
    return Value(true);
  });
  EXPECT_EQ(__DBDELIM(Value(false), Value(path("data2"))), Value(true));
  EXPECT_EQ(errors.count(), 2u);
  EXPECT_EQ(errors.last().tries, 2);
  EXPECT_EQ(areaCurrent()->recCount(), 1u);
}

TEST_F(Import, FileHeldWithoutSharingGivesCode32) {
  dir_.write("data2.txt", "a\r\n");
  const FileHandle holder = fsOpen(path("data2.txt"), OPEN_READ | SHARE_EXCLUSIVE);
  ASSERT_NE(holder, kNoFile);
  ErrorCatcher errors;
  EXPECT_EQ(__DBDELIM(Value(false), Value(path("data2.txt"))), Value(false));
  fsClose(holder);
  ASSERT_EQ(errors.count(), 1u);
  EXPECT_EQ(errors.last().osCode, 32);
  EXPECT_EQ(areaCurrent()->recCount(), 0u);
}

TEST_F(Import, NoTableIsWorkareaNotInUse) {
  DBCLOSEALL();
  ErrorCatcher errors;
  dir_.write("in.txt", "a\r\n");
  EXPECT_THROW(__DBDELIM(Value(false), Value(path("in.txt"))), RunEnd);
  EXPECT_EQ(errorId(errors.last()), "DBCMD/2001 35 --");
  EXPECT_EQ(errors.last().operation, "APPEND FROM");
}

// Scopes and the like are not carried out, so asking for one must not import every
// record: each is an argument error and nothing is appended. REST false, as the
// conversion passes it, asks for nothing.
TEST_F(Import, ScopeConnectionOrCodePageIsRefused) {
  dir_.write("in.txt", "a\r\nb\r\n");
  const Value file(path("in.txt"));
  const Value fields(Array{});
  const Value no;
  const struct {
    const char* what;
    Value forCond, whileCond, next, record, rest, connection, codePage;
  } cases[] = {
      {"FOR", Value(true), no, no, no, no, no, no},
      {"WHILE", no, Value(true), no, no, no, no, no},
      {"NEXT", no, no, Value(1), no, no, no, no},
      {"RECORD", no, no, no, Value(2), no, no, no},
      {"REST", no, no, no, no, Value(true), no, no},
      {"connection", no, no, no, no, no, Value(1), no},
      {"code page", no, no, no, no, no, no, Value("EN")},
  };
  for (const auto& c : cases) {
    ErrorCatcher errors;
    EXPECT_THROW(__DBAPP(file, fields, c.forCond, c.whileCond, c.next, c.record, c.rest,
                         Value("DELIM"), c.connection, c.codePage),
                 RunEnd)
        << c.what;
    ASSERT_EQ(errors.count(), 1u) << c.what;
    EXPECT_EQ(errorId(errors.last()), "DBCMD/1005 1 --") << c.what;
    EXPECT_EQ(errors.last().operation, "__DBAPP") << c.what;
    EXPECT_EQ(areaCurrent()->recCount(), 0u) << c.what;
    EXPECT_EQ(SELECT(), 1) << c.what;
    EXPECT_EQ(areaFirstFree(), 2) << c.what;
  }
  ErrorCatcher errors;
  EXPECT_EQ(__DBDELIM(Value(false), file, no, fields, no, no, no, no, Value(false), no),
            Value(true));
  EXPECT_EQ(areaCurrent()->recCount(), 2u);
  EXPECT_EQ(errors.count(), 0u);
}

TEST_F(Import, ReadOnlyTargetStopsTheTransfer) {
  DBCLOSEALL();
  ErrorCatcher errors;
  ASSERT_TRUE(DBUSEAREA(Value(), Value(), Value(path("target")), Value(), Value(), Value(true)));
  dir_.write("in.txt", "a\r\nb\r\n");
  EXPECT_THROW(__DBDELIM(Value(false), Value(path("in.txt"))), RunEnd);
  EXPECT_EQ(errorId(errors.last()), "DBFNTX/1025 39 --");
  EXPECT_EQ(SELECT(), 1);
  EXPECT_EQ(areaFirstFree(), 2);
}

TEST_F(Import, CancelKeyEndsTheImportWithTheRecordsSoFar) {
  std::string content;
  for (int i = 0; i < 1000; ++i) content += "r" + std::to_string(i) + "\r\n";
  dir_.write("in.txt", content);
  settings().typeahead = 50;
  keyQueueReset();
  ScopedHook keys(keySetSource, [](int) { return static_cast<int>(kKeyBreak); });
  std::string trace;
  ScopedHook stream(errStreamSetSink, [&trace](std::string_view bytes) { trace += bytes; });
  ErrorCatcher errors;
  EXPECT_THROW(__DBDELIM(Value(false), Value(path("in.txt"))), RunEnd);
  EXPECT_EQ(trace, "\r\nCancelled at: __DBAPP (0)\r\n__DBDELIM (0)\r\n");
  EXPECT_EQ(SELECT(), 1);
  EXPECT_EQ(areaFirstFree(), 2);
  EXPECT_EQ(areaCurrent()->recCount(), 256u);
  DBCLOSEALL();
  EXPECT_EQ(bytes("target.dbf").size(), 130u + 256 * 17 + 1);
}

}  // namespace
}  // namespace tav
