// Tests of work areas: selection, opening and closing, the record pointer, field values.
#include "table/work_area.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/memvar.h"
#include "base/text.h"
#include "table/area_registry.h"
#include "table/db_create.h"
#include "table/field_names.h"
#include "table/table_test_support.h"

namespace tav {
namespace {

// A structure-table layout (NAME C 10, TYPE C 1, LEN N 3) open in area 1 with n records
// whose NAME is "r1", "r2" ...
class Areas : public TableTest {
 protected:
  void makeTable(const std::string& name, int records) {
    ASSERT_TRUE(DBCREATE(Value(path(name)),
                         Value(Array{charRow("NAME", 10), charRow("TYPE", 1), numRow("LEN", 3, 0)}),
                         Value(), Value(false), Value(textUpper(name))));
    for (int i = 1; i <= records; ++i) {
      DBAPPEND();
      fieldAssign("NAME", Value("r" + std::to_string(i)));
    }
  }
  std::uint32_t recNo() const { return areaCurrent()->recNo(); }
};

TEST_F(Areas, SelectingByNumberTextLetterAndAlias) {
  ErrorCatcher errors;
  makeTable("t", 0);  // area 1 holds T, so the first free area is 2
  DBSELECTAREA(Value(5));
  makeTable("u", 0);
  struct Case {
    Value arg;
    int area;
  } cases[] = {
      {Value(3), 3},     {Value("1"), 1},   {Value("  12abc"), 12}, {Value("a"), 1},
      {Value("K "), 11}, {Value("M"), 2},   {Value("m"), 2},        {Value(65535), 2},
      {Value(0), 2},     {Value(70000), 2}, {Value("0"), 2},        {Value("70000"), 2},
      {Value("u"), 5},   {Value(" T"), 1},  {Value("t\tx"), 1},     {Value(65534), 65534},
  };
  for (const Case& c : cases) {
    DBSELECTAREA(Value(4));
    DBSELECTAREA(c.arg);
    EXPECT_EQ(SELECT(), c.area) << (c.arg.isText() ? c.arg.text()
                                                   : std::to_string(c.arg.integer()));
  }
  EXPECT_EQ(errors.count(), 0u);
}

TEST_F(Areas, UnknownAliasIsRetriedOrLeavesTheAreaAsItWas) {
  makeTable("t", 0);
  DBSELECTAREA(Value(3));
  {
    ErrorCatcher errors;
    EXPECT_THROW(DBSELECTAREA(Value("NOPE")), RunEnd);
    ASSERT_EQ(errors.count(), 1u);
    EXPECT_EQ(errorId(errors.last()), "BASE/1002 15 R-");
    EXPECT_EQ(errors.last().operation, "NOPE");
    EXPECT_EQ(errors.last().description, Value("Alias does not exist"));
    EXPECT_EQ(SELECT(), 3);
  }
  // The handler opens a table under that alias, then asks for a retry.
  ErrorCatcher errors([this](ErrorRecord&) {
    EXPECT_TRUE(DBUSEAREA(Value(true), Value(), Value(path("t")), Value("nope")));
    return Value(true);
  });
  DBCLOSEALL();
  DBSELECTAREA(Value(3));
  DBSELECTAREA(Value("nope"));
  EXPECT_EQ(errors.count(), 1u);
  EXPECT_EQ(SELECT(), 1);
  EXPECT_EQ(areaCurrent()->alias(), "NOPE");
}

TEST_F(Areas, NavigationOverThreeRecords) {
  ErrorCatcher errors;
  makeTable("t", 3);
  DBGOTOP();
  EXPECT_EQ(recNo(), 1u);
  EXPECT_FALSE(DBEOF());
  EXPECT_FALSE(BOF());
  DBSKIP(-1);  // past the first record: stays on it with bof set
  EXPECT_EQ(recNo(), 1u);
  EXPECT_TRUE(BOF());
  EXPECT_FALSE(DBEOF());
  DBSKIP(0);
  EXPECT_TRUE(BOF());
  DBSKIP(1);
  DBSKIP(1);
  EXPECT_EQ(recNo(), 3u);
  EXPECT_FALSE(DBEOF());
  EXPECT_FALSE(BOF());
  EXPECT_EQ(fieldRead("NAME").text(), "r3        ");
  for (int pass = 0; pass < 2; ++pass) {
    DBSKIP();
    EXPECT_TRUE(DBEOF());
    EXPECT_FALSE(BOF());
    EXPECT_EQ(recNo(), 4u);
    EXPECT_EQ(fieldRead("NAME").text(), std::string(10, ' '));
    EXPECT_EQ(fieldRead("LEN"), Value(std::int64_t{0}));
  }
  DBSKIP(-2);
  EXPECT_EQ(recNo(), 2u);
  EXPECT_FALSE(DBEOF());
  // At end of file an assignment stores nothing and raises nothing.
  DBSKIP(5);
  fieldAssign("NAME", Value("ghost"));
  DBCLOSEALL();
  EXPECT_EQ(bytes("t.dbf").size(), 130u + 3 * 15 + 1);
  EXPECT_EQ(errors.count(), 0u);
}

TEST_F(Areas, EmptyTableIsAtBothEnds) {
  ErrorCatcher errors;
  makeTable("t", 0);
  DBGOTOP();
  EXPECT_TRUE(DBEOF());
  EXPECT_TRUE(BOF());
  EXPECT_EQ(fieldRead("NAME").text(), std::string(10, ' '));
  DBCLOSEALL();
  EXPECT_TRUE(DBEOF());
  EXPECT_TRUE(BOF());
  EXPECT_FALSE(USED());
}

TEST_F(Areas, AppendedRecordReachesTheFileWhenItGoesCold) {
  ErrorCatcher errors;
  makeTable("t", 17);
  DBGOTOP();  // writes record 17
  const std::size_t before = bytes("t.dbf").size();
  EXPECT_EQ(before, 130u + 17 * 15);
  EXPECT_TRUE(DBAPPEND());
  EXPECT_EQ(recNo(), 18u);
  EXPECT_FALSE(DBEOF());
  fieldAssign("NAME", Value("eighteen"));
  fieldAssign("LEN", Value(18));
  EXPECT_EQ(bytes("t.dbf").size(), before);
  DBAPPEND();
  const std::string file = bytes("t.dbf");
  EXPECT_EQ(file.substr(130 + 17 * 15, 15), std::string(" ") + "eighteen  " + " " + " 18");
  EXPECT_EQ(file.substr(0, 8).substr(4, 4), std::string(4, '\0'));  // header not yet rewritten
  DBCLOSEALL();
  EXPECT_EQ(bytes("t.dbf")[4], 19);
  EXPECT_EQ(SELECT(), 1);
  EXPECT_FALSE(USED());
}

TEST_F(Areas, AssignmentsCutPadAndEncode) {
  ErrorCatcher errors;
  makeTable("t", 1);
  struct Case {
    const char* field;
    Value value;
    std::string stored;  // the field's bytes afterwards
    const char* error;   // "" for none
  } cases[] = {
      {"NAME", Value("PT"), "PT        ", ""},
      {"NAME", Value("ABCDEFGHIJKL"), "ABCDEFGHIJ", ""},
      {"name", Value(std::string("a\0b", 3)), std::string("a\0b       ", 10), ""},
      {"NAME", Value(7), std::string("a\0b       ", 10), "DBFNTX/1020 33 -D"},
      {"LEN", Value(999), "999", ""},
      {"LEN", Value(4), "  4", ""},
      {"LEN", Value(-5), " -5", ""},
      {"LEN", Value("c"), " -5", "DBFNTX/1020 33 -D"},
      {"LEN", Value(true), " -5", "DBFNTX/1020 33 -D"},
      {"LEN", Value(), " -5", "DBFNTX/1020 33 -D"},
      {"LEN", Value(1000), "***", "DBFNTX/1021 34 -D"},
  };
  for (const Case& c : cases) {
    errors.clear();
    fieldAssign(c.field, c.value);
    std::string_view image;
    ASSERT_TRUE(areaCurrent()->getRec(image));
    const FieldDef& f =
        areaCurrent()->fields()[static_cast<std::size_t>(areaCurrent()->fieldIndex(c.field))];
    EXPECT_EQ(std::string(image.substr(f.offset, f.length)), c.stored) << c.field;
    if (*c.error == '\0') {
      EXPECT_EQ(errors.count(), 0u) << c.field;
    } else {
      ASSERT_EQ(errors.count(), 1u) << c.field;
      EXPECT_EQ(errorId(errors.last()), c.error);
      EXPECT_EQ(errors.last().operation, textUpper(c.field));
    }
  }
  EXPECT_EQ(fieldRead("LEN"), Value(std::int64_t{0}));  // asterisks read as 0
}

TEST_F(Areas, PlainNamesPreferTheFieldThenTheWorkingValue) {
  makeTable("t", 1);
  memvarSet("NAME", Value("variable"));
  memvarSet("ONLYVAR", Value(42));
  ErrorCatcher errors;
  EXPECT_EQ(fieldRead("name").text(), "r1        ");
  EXPECT_EQ(fieldRead("onlyvar"), Value(42));
  EXPECT_THROW(fieldGet("ONLYVAR"), RunEnd);  // an explicit field reference takes no variable
  EXPECT_EQ(errorId(errors.last()), "BASE/1003 14 R-");
  EXPECT_EQ(errors.last().operation, "ONLYVAR");
  EXPECT_THROW(fieldAssign("ONLYVAR", Value(1)), RunEnd);
  EXPECT_EQ(memvarFind("ONLYVAR")->integer(), 42);
  DBCLOSEAREA();
  EXPECT_EQ(fieldRead("NAME").text(), "variable");  // no table: the working value
  EXPECT_THROW(fieldRead("NOWHERE"), RunEnd);
  EXPECT_EQ(errors.last().operation, "NOWHERE");
  EXPECT_EQ(errors.count(), 3u);
}

// A name resolved once for a pass must follow every change a plain read would see:
// another area selected, the table closed, another table with the field elsewhere.
TEST_F(Areas, ResolvedNamesFollowTheCurrentTable) {
  makeTable("t", 2);
  memvarSet("NAME", Value("variable"));
  ErrorCatcher errors;
  FieldRef name("name");
  DBGOTOP();
  EXPECT_EQ(fieldRead(name).text(), "r1        ");
  DBSKIP(1);
  EXPECT_EQ(fieldRead(name).text(), "r2        ");

  DBSELECTAREA(Value(2));
  EXPECT_EQ(fieldRead(name).text(), "variable");  // area 2 is empty: the working value
  EXPECT_THROW(fieldGet(name), RunEnd);           // a field reference never reads one
  EXPECT_EQ(errors.last().operation, "name");
  makeTable("u", 1);
  ASSERT_EQ(SELECT(), 2);
  DBGOTOP();
  EXPECT_EQ(fieldGet(name).text(), "r1        ");  // the same name in the other table
  DBCLOSEAREA();
  EXPECT_EQ(fieldRead(name).text(), "variable");

  // The table reopened in its area: the field's number in the new field list counts.
  DBSELECTAREA(Value(1));
  DBCLOSEAREA();
  ASSERT_TRUE(DBCREATE(Value(path("v")), Value(Array{numRow("LEN", 3, 0), charRow("NAME", 4)}),
                       Value(), Value(false)));
  DBAPPEND();
  fieldAssign("NAME", Value("new"));
  EXPECT_EQ(fieldRead(name).text(), "new ");
  FieldRef missing("NOWHERE");
  EXPECT_THROW(fieldRead(missing), RunEnd);
  EXPECT_EQ(errors.last().operation, "NOWHERE");
  EXPECT_EQ(errors.count(), 2u);
}

TEST_F(Areas, UnknownNameIsLookedUpAgainOnRetry) {
  makeTable("t", 1);
  ErrorCatcher errors([](ErrorRecord&) {
    memvarSet("LATE", Value("here"));
    return Value(true);
  });
  EXPECT_EQ(fieldRead("LATE").text(), "here");
  EXPECT_EQ(errors.count(), 1u);
}

TEST_F(Areas, CommandsWithoutATableRaiseWorkareaNotInUse) {
  ErrorCatcher errors;
  struct Case {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"DBAPPEND", [] { DBAPPEND(); }},
      {"DBGOTOP", [] { DBGOTOP(); }},
      {"DBSKIP", [] { DBSKIP(1); }},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(c.call(), RunEnd) << c.name;
    EXPECT_EQ(errorId(errors.last()), "DBCMD/2001 35 --") << c.name;
    EXPECT_EQ(errors.last().operation, c.name);
    EXPECT_EQ(errors.seen().back().raiser, c.name);
  }
  EXPECT_TRUE(DBEOF());
  EXPECT_TRUE(BOF());
  EXPECT_FALSE(USED());
  EXPECT_EQ(errors.count(), 3u);
}

TEST_F(Areas, OpeningChecksDriverNameAndAlias) {
  makeTable("t", 0);
  makeTable("u", 0);
  DBCLOSEALL();
  ErrorCatcher errors;
  struct Case {
    Value driver, file, alias;
    const char* id;
  } cases[] = {
      {Value(), Value(path("t")), Value("1X"), "DBCMD/1010 17 -D"},
      {Value(), Value(path("t")), Value("A"), "DBCMD/1011 18 -D"},
      {Value(), Value(path("t")), Value("m "), "DBCMD/1011 18 -D"},
      {Value(), Value(path("t")), Value("U"), "DBCMD/1011 18 -D"},
  };
  ASSERT_TRUE(DBUSEAREA(Value(true), Value(), Value(path("u"))));
  for (const Case& c : cases) {
    DBSELECTAREA(Value(2));
    errors.clear();
    EXPECT_FALSE(DBUSEAREA(Value(), c.driver, c.file, c.alias)) << c.id;
    ASSERT_EQ(errors.count(), 1u) << c.id;
    EXPECT_EQ(errorId(errors.last()), c.id);
    EXPECT_FALSE(USED());
  }
  // The table whose alias failed was closed again: it opens now.
  EXPECT_TRUE(DBUSEAREA(Value(), Value("dbfntx"), Value(path("t")), Value("ok_1  ")));
  EXPECT_EQ(areaCurrent()->alias(), "OK_1");
  // The same file in a second area is held by the first.
  EXPECT_FALSE(DBUSEAREA(Value(true), Value(), Value(path("t.dbf")), Value("")));
  EXPECT_EQ(errors.last().osCode, 32);
}

TEST_F(Areas, OpeningWithoutDriverOrFileEndsTheRun) {
  ErrorCatcher errors;
  EXPECT_THROW(DBUSEAREA(Value(), Value("NOSUCH"), Value(path("t"))), RunEnd);
  EXPECT_EQ(errorId(errors.last()), "DBCMD/1015 1 --");
  EXPECT_EQ(errors.last().operation, "DBUSEAREA");
  EXPECT_THROW(DBUSEAREA(Value(), Value(), Value()), RunEnd);
  EXPECT_EQ(errorId(errors.last()), "DBCMD/1005 1 --");
}

TEST_F(Areas, ClosingKeepsTheCurrentNumberAndCloseAllGoesBackToOne) {
  ErrorCatcher errors;
  DBSELECTAREA(Value(7));
  DBCLOSEALL();  // nothing open since the start: nothing changes
  EXPECT_EQ(SELECT(), 7);
  makeTable("t", 1);
  DBCLOSEAREA();
  EXPECT_EQ(SELECT(), 7);
  EXPECT_FALSE(USED());
  DBCLOSEALL();  // a table was open since the last close of all
  EXPECT_EQ(SELECT(), 1);
}

}  // namespace
}  // namespace tav
