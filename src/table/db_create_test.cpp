// Tests of table creation from structure arrays and structure tables.
#include "table/db_create.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "table/table_test_support.h"

namespace tav {
namespace {

using Creation = TableTest;

struct Row {
  const char* name;
  const char* type;
  int len;
  int dec;  // -1: FIELD_DEC left blank
};

// Creates the structure table "st" in the current area and fills it with the rows.
void structureTable(const std::string& file, std::initializer_list<Row> rows) {
  ASSERT_TRUE(__DBCREATE(Value(file)));
  for (const Row& r : rows) {
    DBAPPEND();
    fieldAssign("FIELD_NAME", Value(r.name));
    fieldAssign("FIELD_TYPE", Value(r.type));
    fieldAssign("FIELD_LEN", Value(r.len));
    if (r.dec >= 0) fieldAssign("FIELD_DEC", Value(r.dec));
  }
}

TEST_F(Creation, StructureRowsBecomeFields) {
  ErrorCatcher errors;
  structureTable(path("st"), {{"au", "c", 999, -1},
                              {"wide", "C", 231, 3},
                              {"wider", "C", 10, 5},
                              {"  amount ", "N", 5, 2},
                              {"small", "n", 5, 2},
                              {"PT", "character", 4, 0}});
  ASSERT_TRUE(__DBCREATE(Value(path("made")), Value(path("st"))));
  const std::vector<FieldDef>& f = areaCurrent()->fields();
  struct Expect {
    const char* name;
    FieldType type;
    std::uint16_t length, decimals;
  } expect[] = {{"AU", FieldType::kCharacter, 999, 0},     {"WIDE", FieldType::kCharacter, 999, 0},
                {"WIDER", FieldType::kCharacter, 1290, 0}, {"AMOUNT", FieldType::kNumeric, 5, 2},
                {"SMALL", FieldType::kNumeric, 5, 2},      {"PT", FieldType::kCharacter, 4, 0}};
  ASSERT_EQ(f.size(), std::size(expect));
  for (std::size_t i = 0; i < f.size(); ++i) {
    EXPECT_EQ(f[i].name, expect[i].name);
    EXPECT_EQ(f[i].type, expect[i].type) << expect[i].name;
    EXPECT_EQ(f[i].length, expect[i].length) << expect[i].name;
    EXPECT_EQ(f[i].decimals, expect[i].decimals) << expect[i].name;
  }
  EXPECT_EQ(areaCurrent()->alias(), "MADE");
  EXPECT_TRUE(DBEOF());
  EXPECT_EQ(SELECT(), 1);
  const std::string file = bytes("made.dbf");
  EXPECT_EQ(file.substr(32, 12), std::string("AU\0\0\0\0\0\0\0\0\0C", 12));
  EXPECT_EQ(static_cast<unsigned char>(file[32 + 16]), 0xE7);
  EXPECT_EQ(static_cast<unsigned char>(file[32 + 17]), 0x03);
  EXPECT_EQ(errors.count(), 0u);
}

TEST_F(Creation, StructureTableIsLeftByteForByteAsItWasClosed) {
  ErrorCatcher errors;
  structureTable(path("st"), {{"a", "C", 3, -1}, {"b", "N", 4, 1}});
  DBCLOSEAREA();
  const std::string before = bytes("st.dbf");
  ScopedHook later(dbfSetDateSource, &laterDate);  // a header rewrite would show
  ASSERT_TRUE(__DBCREATE(Value(path("made")), Value(path("st"))));
  EXPECT_EQ(bytes("st.dbf"), before);
  EXPECT_EQ(areaCurrent()->fieldCount(), 2u);
}

TEST_F(Creation, CreatingClosesTheTableOfTheCurrentArea) {
  ErrorCatcher errors;
  structureTable(path("st"), {{"a", "C", 3, -1}});
  // The appended row is still pending: creating the next table writes it and the header.
  ASSERT_TRUE(__DBCREATE(Value(path("other"))));
  const std::string st = bytes("st.dbf");
  EXPECT_EQ(st.size(), 163u + 18);
  EXPECT_EQ(st[4], 1);
  EXPECT_EQ(areaCurrent()->alias(), "OTHER");
}

TEST_F(Creation, RowMarkedDeletedStillMakesAField) {
  ErrorCatcher errors;
  structureTable(path("st"), {{"a", "C", 3, -1}, {"b", "C", 4, -1}});
  std::string_view image;
  ASSERT_TRUE(areaCurrent()->getRec(image));
  std::string deleted(image);
  deleted[0] = '*';
  ASSERT_TRUE(areaCurrent()->putRec(deleted));
  ASSERT_TRUE(__DBCREATE(Value(path("made")), Value(path("st"))));
  EXPECT_EQ(areaCurrent()->fieldCount(), 2u);
  EXPECT_EQ(bytes("st.dbf")[162 + 18], '*');
}

// A field of no bytes too: its records could not be told from the end-of-file byte.
TEST_F(Creation, UnknownTypeOrWideNumberEndsTheRunWithoutAFile) {
  for (const Row& bad :
       {Row{"x", "X", 3, 0}, Row{"n", "N", 256, 0}, Row{"e", "", 3, 0}, Row{"d", "D", 8, 0},
        Row{"z", "C", 0, 0}, Row{"w", "N", 0, 0}, Row{"m", "C", 65536, 0}}) {
    ErrorCatcher errors;
    structureTable(path("st"), {{"ok", "C", 3, -1}, bad});
    EXPECT_THROW(__DBCREATE(Value(path("made")), Value(path("st"))), RunEnd) << bad.type;
    EXPECT_EQ(errorId(errors.last()), "DBCMD/1014 1 --") << bad.type;
    EXPECT_EQ(errors.last().operation, "DBCREATE");
    EXPECT_EQ(errors.seen().back().raiser, "DBCREATE");
    EXPECT_FALSE(std::filesystem::exists(path("made.dbf")));
    EXPECT_FALSE(USED());
    EXPECT_EQ(SELECT(), 1);
  }
}

// A structure table made elsewhere may hold any number in FIELD_LEN and FIELD_DEC: one
// that no whole number holds, or a widened length that would overflow, is refused as a
// bad length before anything is converted. Named for the sanitizer run of malformed tables.
using DbfMalformedStructure = TableTest;

TEST_F(DbfMalformedStructure, HugeLengthsAndDecimalsAreArgumentErrors) {
  // FIELD_LEN and FIELD_DEC 40 digits wide; records of 1 + 10 + 1 + 40 + 40 bytes.
  const auto table = [](std::initializer_list<std::array<std::string, 4>> rows) {
    std::string f = header(static_cast<std::uint32_t>(rows.size()), 162, 92) +
                    descriptor("FIELD_NAME", 'C', 10, 0) + descriptor("FIELD_TYPE", 'C', 1, 0) +
                    descriptor("FIELD_LEN", 'N', 40, 0) + descriptor("FIELD_DEC", 'N', 40, 0) +
                    std::string("\r\0", 2);
    for (const auto& r : rows) {
      f += ' ' + r[0] + std::string(10 - r[0].size(), ' ') + r[1];
      f += std::string(40 - r[2].size(), ' ') + r[2] + std::string(40 - r[3].size(), ' ') + r[3];
    }
    return f + '\x1a';
  };
  const std::array<std::string, 4> ok = {"OK", "C", "3", ""};
  const std::array<std::string, 4> bad[] = {
      {"A", "C", std::string(38, '9'), ""},         // beyond 64 bits
      {"B", "N", "5", "-" + std::string(20, '9')},  // decimals beyond 64 bits
      {"C", "C", "231", "9000000000000000000"},     // FIELD_DEC x 256 overflows
      {"D", "C", "9223372036854775807", "1"},       // the widened sum overflows
      {"E", "C", "-" + std::string(25, '9'), "1"},  // widening a length out of range
      {"F", "N", "1" + std::string(30, '0') + ".5", "0"},
  };
  for (const auto& row : bad) {
    ErrorCatcher errors;
    dir_.write("st.dbf", table({ok, row}));
    EXPECT_THROW(__DBCREATE(Value(path("made")), Value(path("st"))), RunEnd) << row[0];
    ASSERT_GT(errors.count(), 0u) << row[0];
    EXPECT_EQ(errorId(errors.last()), "DBCMD/1014 1 --") << row[0];
    EXPECT_FALSE(std::filesystem::exists(path("made.dbf"))) << row[0];
    EXPECT_FALSE(USED()) << row[0];
  }
  // A length the whole numbers hold is still taken modulo 65,536.
  ErrorCatcher errors;
  dir_.write("st.dbf", table({ok, {"G", "C", "65546", ""}, {"H", "C", "10", "256"}}));
  ASSERT_TRUE(__DBCREATE(Value(path("made")), Value(path("st"))));
  ASSERT_EQ(areaCurrent()->fieldCount(), 3u);
  EXPECT_EQ(areaCurrent()->fields()[1].length, 10);
  EXPECT_EQ(areaCurrent()->fields()[2].length, 10);  // 10 + 256 x 256 = 65,546
  EXPECT_EQ(errors.count(), 0u);
}

TEST_F(Creation, BadStructureArraysAreArgumentErrors) {
  ErrorCatcher errors;
  const Value cases[] = {
      Value("not an array"),
      Value(Array{Value("row")}),
      Value(Array{Value(Array{Value("A"), Value("C"), Value(3)})}),
      Value(Array{Value(Array{Value("A"), Value("C"), Value("3"), Value(0)})}),
      Value(Array{Value(Array{Value(1), Value("C"), Value(3), Value(0)})}),
      Value(Array{}),  // no field: a record would be the deletion flag alone
  };
  DBSELECTAREA(Value(4));
  for (const Value& structure : cases) {
    errors.clear();
    EXPECT_THROW(DBCREATE(Value(path("t")), structure, Value(), Value(false)), RunEnd);
    EXPECT_EQ(errorId(errors.last()), "DBCMD/1014 1 --");
    EXPECT_EQ(SELECT(), 4);
  }
  EXPECT_THROW(DBCREATE(Value(7), Value(Array{charRow("A", 1)})), RunEnd);
  EXPECT_THROW(DBCREATE(Value(path("t")), Value(Array{charRow("A", 1)}), Value("DELIM")), RunEnd);
  EXPECT_EQ(errorId(errors.last()), "DBCMD/1015 1 --");
  EXPECT_FALSE(std::filesystem::exists(path("t.dbf")));
}

TEST_F(Creation, EmptyNameOrOverlongRecordFailsSilently) {
  ErrorCatcher errors;
  EXPECT_FALSE(DBCREATE(Value(path("t")), Value(Array{charRow(" \t", 3)}), Value(), Value(false)));
  EXPECT_FALSE(DBCREATE(Value(path("t")), Value(Array{charRow("A", 65000), charRow("B", 535)}),
                        Value(), Value(false)));
  EXPECT_EQ(errors.count(), 0u);
  EXPECT_FALSE(USED());
  EXPECT_FALSE(std::filesystem::exists(path("t.dbf")));
  // One byte less fits: the deletion flag and 65,534 bytes of fields.
  EXPECT_TRUE(DBCREATE(Value(path("t")), Value(Array{charRow("A", 65000), charRow("B", 534)}),
                       Value(), Value(false)));
  EXPECT_EQ(areaCurrent()->recordLength(), 65535u);
}

TEST_F(Creation, KeepOpenChoosesTheArea) {
  ErrorCatcher errors;
  const Value rows(Array{charRow("A", 1)});
  DBSELECTAREA(Value(3));
  EXPECT_TRUE(DBCREATE(Value(path("closed")), rows));  // not logical: created and closed
  EXPECT_EQ(SELECT(), 3);
  EXPECT_FALSE(USED());
  EXPECT_EQ(bytes("closed.dbf").size(), 67u);
  EXPECT_TRUE(DBCREATE(Value(path("kept")), rows, Value(), Value(true)));  // first free area
  EXPECT_EQ(SELECT(), 1);
  EXPECT_TRUE(USED());
  EXPECT_TRUE(areaCurrent()->alias().empty());  // DBCREATE gives no alias of its own
}

TEST_F(Creation, InvalidAliasLeavesTheFileOnDiskAndTheAreaEmpty) {
  ErrorCatcher errors;
  EXPECT_FALSE(__DBCREATE(Value(path("9lives"))));  // the alias comes from the file name
  EXPECT_EQ(errorId(errors.last()), "DBCMD/1010 17 -D");
  EXPECT_EQ(bytes("9lives.dbf").size(), 163u);
  EXPECT_FALSE(USED());
  EXPECT_TRUE(__DBCREATE(Value(path("9lives")), Value(), Value(), Value(), Value("LIVES")));
}

// A structure table without FIELD_DEC: its first row raises a lookup error that only a
// retry settles, and Quit ends the run in the middle of the reading.
TEST_F(Creation, SourceAbandonedWhileReadIsLetGo) {
  ErrorCatcher errors;
  ASSERT_TRUE(DBCREATE(
      Value(path("st")),
      Value(Array{charRow("FIELD_NAME", 10), charRow("FIELD_TYPE", 1), numRow("FIELD_LEN", 3, 0)}),
      Value(), Value(false)));
  DBAPPEND();
  fieldAssign("FIELD_NAME", Value("A"));
  fieldAssign("FIELD_TYPE", Value("C"));
  fieldAssign("FIELD_LEN", Value(3));
  DBCLOSEAREA();
  const std::string before = bytes("st.dbf");
  EXPECT_THROW(__DBCREATE(Value(path("made")), Value(path("st"))), RunEnd);
  EXPECT_EQ(errorId(errors.last()), "BASE/1003 14 R-");
  EXPECT_FALSE(USED());
  EXPECT_EQ(areaCurrent(), nullptr);
  EXPECT_EQ(bytes("st.dbf"), before);
  EXPECT_FALSE(std::filesystem::exists(path("made.dbf")));
}

TEST_F(Creation, MissingSourceIsAnOpenErrorThenNoWorkarea) {
  ErrorCatcher errors;
  EXPECT_THROW(__DBCREATE(Value(path("made")), Value(path("temp"))), RunEnd);
  ASSERT_EQ(errors.count(), 2u);
  const ErrorRecord& open = errors.seen()[0].rec;
  EXPECT_EQ(errorId(open), "DBFNTX/1001 21 RD");
  EXPECT_EQ(open.fileName, path("temp.dbf"));
  EXPECT_EQ(open.osCode, 2);
  EXPECT_EQ(errors.seen()[0].raiser, "DBUSEAREA");
  EXPECT_EQ(errorId(errors.last()), "DBCMD/2001 35 --");
  EXPECT_EQ(errors.last().operation, "DBEVAL");
  EXPECT_FALSE(USED());
}

TEST_F(Creation, NewAreaKeepsTheCurrentTable) {
  ErrorCatcher errors;
  structureTable(path("st"), {{"a", "C", 3, -1}});
  DBCLOSEAREA();
  ASSERT_TRUE(__DBCREATE(Value(path("first"))));
  ASSERT_TRUE(__DBCREATE(Value(path("second")), Value(path("st")), Value(), Value(true)));
  EXPECT_EQ(SELECT(), 2);
  EXPECT_EQ(areaCurrent()->alias(), "SECOND");
  EXPECT_EQ(areaAt(1)->alias(), "FIRST");
}

}  // namespace
}  // namespace tav
