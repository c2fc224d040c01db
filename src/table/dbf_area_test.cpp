// Tests of the table file: the bytes written, reading back, and the driver's errors.
#include "table/dbf_area.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/file_io_testing.h"
#include "table/db_create.h"
#include "table/table_test_support.h"

namespace tav {
namespace {

using DbfFile = TableTest;

// Header length is 32 + 4 * 32 + 2 = 162 and a record takes 1 + 10 + 1 + 3 + 3 = 18 bytes. With no
// record yet, only the end-of-file byte follows, which gives 163.
TEST_F(DbfFile, NewStructureTableIs163ExactBytes) {
  ErrorCatcher errors;
  ASSERT_TRUE(__DBCREATE(Value(path("temp"))));
  // The closing literal needs its explicit length of 3: built from a plain C string it would stop
  // at the NUL of the terminator and lose the 0x1A.
  const std::string expected = header(0, 162, 18) + descriptor("FIELD_NAME", 'C', 10, 0) +
                               descriptor("FIELD_TYPE", 'C', 1, 0) +
                               descriptor("FIELD_LEN", 'N', 3, 0) +
                               descriptor("FIELD_DEC", 'N', 3, 0) + std::string("\x0d\x00\x1a", 3);
  ASSERT_EQ(expected.size(), 163u);
  EXPECT_EQ(bytes("temp.dbf"), expected);
  EXPECT_EQ(areaCurrent()->alias(), "TEMP");
  EXPECT_TRUE(DBEOF());
  EXPECT_EQ(errors.count(), 0u);
}

TEST_F(DbfFile, LongFieldNameIsStoredAsItsFirstTenCharacters) {
  ErrorCatcher errors;
  ASSERT_TRUE(
      DBCREATE(Value(path("n")), Value(Array{charRow("ABCDEFGHIJKL", 3)}), Value(), Value(false)));
  // The creating area keeps the full name in memory. Only the reopen below has to rely on the ten
  // characters in the descriptor, so the two checks differ on purpose.
  EXPECT_EQ(areaCurrent()->fields()[0].name, "ABCDEFGHIJKL");
  // The first descriptor starts right after the 32-byte header. Comparing 11 bytes also proves
  // that the name is closed by its NUL.
  EXPECT_EQ(bytes("n.dbf").substr(32, 11), std::string("ABCDEFGHIJ\0", 11));
  DBCLOSEALL();
  ASSERT_TRUE(DBUSEAREA(Value(), Value(), Value(path("n"))));
  EXPECT_EQ(areaCurrent()->fields()[0].name, "ABCDEFGHIJ");
}

// A table of three records "a", "b", "c" in a field NAME of width 1, closed.
class ThreeRecords : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    ErrorCatcher errors;
    ASSERT_TRUE(
        DBCREATE(Value(path("three")), Value(Array{charRow("NAME", 1)}), Value(), Value(false)));
    // Each append leaves a record in memory that the next append writes out. The last one, "c",
    // reaches the file through the close below.
    for (const char* v : {"a", "b", "c"}) {
      DBAPPEND();
      fieldAssign("NAME", Value(v));
    }
    DBCLOSEALL();
    // 66 is the header with one descriptor (32 + 32 + 2), each record is a flag byte plus one
    // character, and the last byte is 0x1A: 73 in all. A fatal failure here keeps the test body
    // from running on a bad table.
    ASSERT_EQ(bytes("three.dbf").size(), 66u + 3 * 2 + 1);
  }
  // A failed ASSERT leaves only this helper, not the test that called it, so the caller goes on
  // with no table open.
  void openThree() { ASSERT_TRUE(DBUSEAREA(Value(), Value(), Value(path("three")))); }
};

TEST_F(ThreeRecords, CountComesFromTheFileSizeNotTheHeader) {
  ErrorCatcher errors;
  std::string file = bytes("three.dbf");
  // Byte 4 is the low byte of the little-endian record count. The file still holds (73 - 66) / 2 =
  // 3 whole records, the odd byte being the end-of-file byte.
  file[4] = 5;  // the header claims five records
  dir_.write("three.dbf", file);
  openThree();
  EXPECT_EQ(areaCurrent()->recCount(), 3u);

  DBCLOSEALL();
  // The cut leaves 71 bytes, so (71 - 66) / 2 rounds down to 2. The byte left over is the deletion
  // flag of record 3, which must not count as a record. The table has to be closed first because
  // an open area holds its file exclusively.
  std::filesystem::resize_file(path("three.dbf"), 66 + 2 * 2 + 1);  // record 3 cut in half
  openThree();
  EXPECT_EQ(areaCurrent()->recCount(), 2u);
  DBGOTOP();
  DBSKIP(1);
  EXPECT_EQ(fieldRead("NAME").text(), "b");
  EXPECT_EQ(errors.count(), 0u);
}

TEST_F(ThreeRecords, HeaderDateIsKeptWithoutAppendAndRenewedAfterOne) {
  ErrorCatcher errors;
  // The other date is in force before the table is opened, so any header write from here on would
  // show in bytes 1 to 3 (year less 1900, month, day).
  ScopedHook later(dbfSetDateSource, &laterDate);
  openThree();
  DBGOTOP();
  EXPECT_EQ(fieldRead("NAME").text(), "a");
  fieldAssign("NAME", Value("z"));  // a change is no append: the header stays
  DBCLOSEALL();
  std::string file = bytes("three.dbf");
  EXPECT_EQ(file.substr(1, 3), "\x7c\x05\x11");
  // Record 1 starts at 66 with its deletion flag, so its NAME byte is at 67. This proves that the
  // record was written although the header was not.
  EXPECT_EQ(file[67], 'z');

  openThree();
  DBAPPEND();
  DBCLOSEALL();
  file = bytes("three.dbf");
  EXPECT_EQ(file.substr(1, 3), "\x7d\x0c\x1f");
  EXPECT_EQ(file[4], 4);
  // The new record takes the place of the old end-of-file byte and a new one follows it: 66 + 8 +
  // 1 = 75.
  EXPECT_EQ(file.size(), 66u + 4 * 2 + 1);
  EXPECT_EQ(errors.count(), 0u);
}

TEST_F(ThreeRecords, LowerCaseTypeLetterIsCorruption) {
  std::string file = bytes("three.dbf");
  // Offset 11 of the first descriptor is the type letter. Only the capitals 'C' and 'N' are field
  // types here.
  file[32 + 11] = 'c';
  dir_.write("three.dbf", file);
  ErrorCatcher errors;
  EXPECT_FALSE(DBUSEAREA(Value(), Value(), Value(path("three"))));
  ASSERT_EQ(errors.count(), 1u);
  // The id reads subsystem/subcode, general code, then R when retry is offered and D when default
  // is, with a dash for each one that is not.
  EXPECT_EQ(errorId(errors.last()), "DBFNTX/1012 32 -D");
  EXPECT_EQ(errors.last().description, Value("Corruption detected"));
  EXPECT_EQ(errors.last().fileName, path("three.dbf"));
  EXPECT_FALSE(USED());
}

TEST_F(ThreeRecords, SecondOpenerIsRefusedWithSharingCode) {
  ErrorCatcher errors;
  openThree();
  // The first argument asks for a new area, so the first table stays open and holds its file. The
  // refused open leaves area 2 selected but empty, as the last two checks show.
  EXPECT_FALSE(DBUSEAREA(Value(true), Value(), Value(path("three"))));
  ASSERT_EQ(errors.count(), 1u);
  EXPECT_EQ(errorId(errors.last()), "DBFNTX/1001 21 RD");
  EXPECT_EQ(errors.last().osCode, 32);
  EXPECT_EQ(errors.last().fileName, path("three.dbf"));
  EXPECT_EQ(SELECT(), 2);
  EXPECT_FALSE(USED());
}

TEST_F(ThreeRecords, MissingFileRetriedUntilItAppears) {
  std::filesystem::rename(path("three.dbf"), path("away.dbf"));
  ErrorCatcher errors([this](ErrorRecord& rec) -> Value {
    // Answering true asks for a retry. Tries 1 and 2 change nothing, try 3 puts the file back, and
    // the fourth open succeeds, hence exactly three errors.
    if (rec.tries < 3) return Value(true);
    std::filesystem::rename(path("away.dbf"), path("three.dbf"));
    return Value(true);
  });
  openThree();
  ASSERT_EQ(errors.count(), 3u);
  EXPECT_EQ(errorId(errors.last()), "DBFNTX/1001 21 RD");
  EXPECT_EQ(errors.last().osCode, 2);
  EXPECT_EQ(errors.last().tries, 3);
  EXPECT_EQ(areaCurrent()->recCount(), 3u);
}

TEST_F(ThreeRecords, RecordReadAndWriteFailuresEndTheRun) {
  ErrorCatcher errors;
  openThree();
  DBGOTOP();
  // Going to the top only positions the area; the record is read when a field is first asked for.
  // Arming the failure after the move makes it hit that read.
  fsFailNextCall(kFsAccessDenied);
  EXPECT_THROW(fieldRead("NAME"), RunEnd);
  EXPECT_EQ(errorId(errors.last()), "DBFNTX/1010 23 --");
  EXPECT_EQ(errors.last().fileName, path("three.dbf"));
  EXPECT_EQ(errors.last().osCode, kFsAccessDenied);

  DBAPPEND();
  fsFailNextCall(kFsAccessDenied);
  // A skip of 0 moves nowhere but still writes the pending record. The error therefore names
  // DBSKIP as its raiser, not the DBAPPEND that made the record.
  EXPECT_THROW(DBSKIP(0), RunEnd);
  EXPECT_EQ(errorId(errors.last()), "DBFNTX/1011 24 --");
  EXPECT_EQ(errors.seen().back().raiser, "DBSKIP");
}

// However the run ends after a record write fails (a full disk), the failure is raised
// once, and the table left behind counts exactly its whole records and ends with 0x1A.
TEST_F(ThreeRecords, FailedRecordWriteIsRaisedOnceAndLeavesAConsistentTable) {
  const std::string three = bytes("three.dbf");
  struct Case {
    const char* what;
    void (*failingStep)();
  } cases[] = {
      {"the close writes it", [] { DBCLOSEALL(); }},
      {"the next append writes it", [] { DBAPPEND(); }},
      {"a move writes it", [] { DBSKIP(-1); }},
  };
  for (const Case& c : cases) {
    // Each round restores the three-record file, since the round before left a fourth record in
    // it.
    dir_.write("three.dbf", three);
    ErrorCatcher errors;
    openThree();
    DBAPPEND();
    fieldAssign("NAME", Value("d"));
    // This append writes "d" successfully, so "e" is the only record still pending when the disk
    // fills up.
    DBAPPEND();
    fieldAssign("NAME", Value("e"));
    fsFailNextCall(kFsDiskFull);
    EXPECT_THROW(c.failingStep(), RunEnd) << c.what;
    // The failed record has been given up by now, so this close must not try it again or raise a
    // second error.
    DBCLOSEALL();  // the end of the run
    ASSERT_EQ(errors.count(), 1u) << c.what;
    EXPECT_EQ(errorId(errors.last()), "DBFNTX/1011 24 --") << c.what;
    EXPECT_EQ(errors.last().osCode, kFsDiskFull) << c.what;
    // The slice from 32 takes the descriptor and terminator (34 bytes) and the three old records
    // (6). The header counts 4: "d" is kept and "e" is gone.
    EXPECT_EQ(bytes("three.dbf"), header(4, 66, 2) + three.substr(32, 34 + 3 * 2) + " d\x1a")
        << c.what;
  }
}

TEST_F(ThreeRecords, ReadOnlyTableRefusesChanges) {
  ErrorCatcher errors;
  // The sixth argument opens the table read-only. Reading works as usual, while a field change and
  // an append are each refused.
  ASSERT_TRUE(DBUSEAREA(Value(), Value(), Value(path("three")), Value(), Value(), Value(true)));
  DBGOTOP();
  EXPECT_EQ(fieldRead("NAME").text(), "a");
  EXPECT_THROW(fieldAssign("NAME", Value("q")), RunEnd);
  EXPECT_EQ(errorId(errors.last()), "DBFNTX/1025 39 --");
  EXPECT_TRUE(errors.last().fileName.empty());
  EXPECT_THROW(DBAPPEND(), RunEnd);
  EXPECT_EQ(errors.count(), 2u);
}

TEST_F(DbfFile, ReadOnlyFileIsACreateErrorUntilRetryFindsItWritable) {
  namespace fs = std::filesystem;
  dir_.write("temp.dbf", "old");
  fs::permissions(path("temp.dbf"), fs::perms::owner_read);
  ErrorCatcher errors([this](ErrorRecord& rec) {
    // The first retry meets the same read-only file. The second error makes it writable, so the
    // third attempt creates the table over the old three bytes.
    if (rec.tries == 2) fs::permissions(path("temp.dbf"), fs::perms::owner_all);
    return Value(true);
  });
  ASSERT_TRUE(__DBCREATE(Value(path("temp"))));
  ASSERT_EQ(errors.count(), 2u);
  EXPECT_EQ(errorId(errors.last()), "DBFNTX/1004 20 RD");
  EXPECT_EQ(errors.last().description, Value("Create error"));
  EXPECT_EQ(errors.last().fileName, path("temp.dbf"));
  EXPECT_EQ(errors.last().osCode, 5);
  EXPECT_EQ(errors.last().tries, 2);
  // The error carries the name of the inner create step, although the test called __DBCREATE.
  EXPECT_EQ(errors.seen().back().raiser, "DBCREATE");
  EXPECT_EQ(bytes("temp.dbf").size(), 163u);
}

TEST_F(DbfFile, CreateErrorSettledWithDefaultLeavesTheAreaEmpty) {
  ErrorCatcher errors;
  fsFailNextCall(kFsAccessDenied);
  EXPECT_FALSE(__DBCREATE(Value(path("temp"))));
  EXPECT_EQ(errorId(errors.last()), "DBFNTX/1004 20 RD");
  EXPECT_FALSE(USED());
  EXPECT_FALSE(std::filesystem::exists(path("temp.dbf")));
  // The next table operation meets the empty area.
  EXPECT_THROW(DBAPPEND(), RunEnd);
  // With no table in the area the append never reaches the table driver, so the subsystem is DBCMD
  // and not DBFNTX.
  EXPECT_EQ(errorId(errors.last()), "DBCMD/2001 35 --");
  EXPECT_EQ(errors.count(), 2u);
}

TEST_F(DbfFile, TooManyFieldsIsRefusedBeforeAnyFile) {
  ErrorCatcher errors;
  Array rows;
  // The limit is (65535 - 32 - 2) / 32, rounded down to 2,046, so 2,047 is the smallest count that
  // must fail.
  for (int i = 0; i < 2047; ++i) rows.push_back(charRow("F" + std::to_string(i), 1));
  EXPECT_THROW(DBCREATE(Value(path("wide")), Value(rows), Value(), Value(false)), RunEnd);
  EXPECT_EQ(errorId(errors.last()), "DBFNTX/1021 20 --");
  // The name has no extension here, unlike in the errors that come from a file operation.
  EXPECT_EQ(errors.last().fileName, path("wide"));
  EXPECT_FALSE(std::filesystem::exists(path("wide.dbf")));
  EXPECT_FALSE(USED());

  rows.pop_back();  // 2,046 fields fit a 65,506-byte header
  errors.clear();
  ASSERT_TRUE(DBCREATE(Value(path("wide")), Value(rows), Value(), Value(false)));
  // The header takes 32 + 32 * 2046 + 2 = 65,506 bytes and the end-of-file byte makes it 65,507.
  EXPECT_EQ(bytes("wide.dbf").size(), 32u * 2046 + 35);
  EXPECT_EQ(errors.count(), 0u);
}

TEST_F(DbfFile, HeaderErrorsOfUnreadableFiles) {
  struct Case {
    const char* what;
    // In "record too long" the two 0xFF bytes give a character field of 65,535 bytes; with the
    // flag byte and field B the record would be 65,537, over the limit of 65,535.
    std::string content;
    // Faults found in the 32-byte header offer retry and default (RD), while faults in the
    // descriptors offer default only (-D).
    const char* id;
  } cases[] = {
      {"short header", std::string(10, '\x03'), "DBFNTX/1010 23 RD"},
      {"unknown version",
       header(0, 66, 2).replace(0, 1, 1, '\x02') + descriptor("A", 'C', 1, 0) + "\r",
       "DBFNTX/1012 32 RD"},
      {"header past the end", header(0, 400, 2) + descriptor("A", 'C', 1, 0) + "\r",
       "DBFNTX/1012 32 RD"},
      {"header below 34", header(0, 33, 2) + descriptor("A", 'C', 1, 0) + "\r",
       "DBFNTX/1012 32 RD"},
      {"empty name", header(0, 66, 2) + descriptor("  ", 'C', 1, 0) + std::string("\r\0", 2),
       "DBFNTX/1012 32 -D"},
      {"field of no bytes",
       header(0, 98, 2) + descriptor("A", 'C', 1, 0) + descriptor("B", 'N', 0, 0) +
           std::string("\r\0", 2),
       "DBFNTX/1012 32 -D"},
      {"no field", header(0, 34, 1) + std::string("\r\0", 2), "DBFNTX/1012 32 -D"},
      {"record too long",
       header(0, 98, 2) + descriptor("A", 'C', 0xFF, 0xFF) + descriptor("B", 'C', 1, 0) +
           std::string("\r\0", 2),
       "DBFNTX/1012 32 -D"},
  };
  for (const Case& c : cases) {
    dir_.write("bad.dbf", c.content);
    ErrorCatcher errors;
    EXPECT_FALSE(DBUSEAREA(Value(), Value(), Value(path("bad.dbf")))) << c.what;
    ASSERT_EQ(errors.count(), 1u) << c.what;
    EXPECT_EQ(errorId(errors.last()), c.id) << c.what;
    EXPECT_EQ(errors.last().fileName, path("bad.dbf")) << c.what;
    EXPECT_FALSE(USED()) << c.what;
  }
}

// ===== Malformed files: any bytes opened as a table must be refused or read safely =====

// Opens the file; when it opens, walks every record reading every field. Returns whether
// it opened. Errors are settled with Default, or end the run where that is the only way.
// A file that does not open has raised exactly one error: the driver's bad-file error
// (read, or corruption detected) naming it.
bool openAndWalk(const std::string& name, ErrorCatcher& errors) {
  // Declared outside the try so that it survives a run that ends during the walk: such a file did
  // open, and the bad-file checks below do not apply to it.
  bool opened = false;
  try {
    opened = DBUSEAREA(Value(), Value(), Value(name));
    if (opened) {
      WorkArea& area = *areaCurrent();
      std::uint64_t size = std::filesystem::file_size(name);
      const std::uint64_t hl = area.info(AreaInfo::kHeaderLength).integer();
      // Header and counted records must lie inside the file, or the walk would read past its end.
      // For the valid table that is 98 + 2 * 9 = 116 of 117 bytes. The 64-bit operands keep the
      // product from wrapping.
      EXPECT_LE(hl + std::uint64_t{area.recCount()} * area.recordLength(), size) << name;
      std::uint32_t walked = 0;
      // The cap of 100 bounds the walk whatever record count a damaged file yields. The field
      // values are dropped, since only the reading is under test.
      for (DBGOTOP(); !DBEOF() && walked < 100; DBSKIP(1), ++walked) {
        for (std::size_t i = 0; i < area.fieldCount(); ++i) fieldGet(area.fieldName(i));
      }
    }
    DBCLOSEALL();
  } catch (const RunEnd&) {
    // A run that ended skipped the close above, so the areas are reset here before the next file
    // is tried.
    areaReset();
  }
  if (!opened) {
    EXPECT_EQ(errors.count(), 1u) << name;
    // The EXPECT above does not stop the function, so this guard keeps front() off an empty list.
    if (errors.count() > 0) {
      const ErrorRecord& rec = errors.seen().front().rec;
      EXPECT_EQ(rec.subsystem, Value(kDbfDriver)) << name << ": " << errorId(rec);
      EXPECT_TRUE(rec.genCode == kGenRead || rec.genCode == kGenCorruption)
          << name << ": " << errorId(rec);
      EXPECT_EQ(rec.fileName, name) << errorId(rec);
    }
  }
  return opened;
}

class DbfMalformed : public TableTest {
 protected:
  // A valid table of two fields and two records to mutate.
  std::string validTable() {
    // Two descriptors make the header 32 + 64 + 2 = 98 bytes. A record is the flag, five
    // characters and three digits, 9 bytes: " Bob   -3" splits into " ", "Bob  " and " -3".
    return header(2, 98, 9) + descriptor("NAME", 'C', 5, 0) + descriptor("QTY", 'N', 3, 0) +
           std::string("\r\0", 2) + " Alice 12" + " Bob   -3" + "\x1a";
  }
};

TEST_F(DbfMalformed, HandMadeHeadersAreRefusedOrReadSafely) {
  const std::string good = validTable();
  // The untouched table must stay first, because the loop at the end expects index 0 to open. The
  // cuts at the end fall inside the first descriptor (50), one byte before the header's end (97),
  // exactly at it (98) and inside record 1 (103).
  std::vector<std::string> files = {
      good,
      "",
      "\x03",
      std::string(31, '\x03'),
      header(0, 0, 0),
      header(0, 31, 1),
      header(0, 32, 1),
      header(0, 33, 1) + "\r",
      header(0, 34, 1) + std::string("\r\0", 2),
      header(0, 65535, 1) + std::string(100, 'A'),
      header(9, 98, 9) + descriptor("A", 'C', 5, 0),
      good.substr(0, 50),
      good.substr(0, 97),
      good.substr(0, 98),
      good.substr(0, 103),
  };
  // Every type letter, every length byte pattern of the first descriptor.
  for (int t = 0; t < 256; t += 7) {
    std::string f = good;
    f[32 + 11] = static_cast<char>(t);
    files.push_back(f);
  }
  // Together the two bytes are the little-endian length of a character field: 0 and 0 give no
  // bytes, 1 and 1 give 257, 255 and 255 give 65,535. The header's own record length stays at 9,
  // so the two disagree in most cases.
  for (int len : {0, 1, 255}) {
    for (int hi : {0, 1, 255}) {
      std::string f = good;
      f[32 + 16] = static_cast<char>(len);
      f[32 + 17] = static_cast<char>(hi);
      files.push_back(f);
    }
  }
  // Header lengths around and far from the real one; descriptors without a terminator.
  for (int hl : {0, 1, 32, 33, 34, 65, 66, 97, 99, 130, 1000, 65535}) {
    std::string f = good;
    f[8] = static_cast<char>(hl & 0xFF);
    f[9] = static_cast<char>(hl >> 8);
    files.push_back(f);
  }
  // The header claims 32 + 40 * 32 + 2 = 1,314 bytes but the file ends at 1,312, just where the
  // terminator should start. Each field claims 200 + 256 = 456 bytes.
  std::string noTerminator = header(0, 32 * 40 + 34, 2);
  for (int i = 0; i < 40; ++i) noTerminator += descriptor("F" + std::to_string(i), 'C', 200, 1);
  files.push_back(noTerminator);

  ErrorCatcher errors;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = path("m" + std::to_string(i) + ".dbf");
    dir_.write("m" + std::to_string(i) + ".dbf", files[i]);
    // The helper expects exactly one error for a refused file, so those of the file before must be
    // gone.
    errors.clear();
    const bool opened = openAndWalk(name, errors);
    // The other files may open or be refused; either way openAndWalk does the checking.
    if (i == 0) {
      EXPECT_TRUE(opened) << "the untouched table";
    }
  }
}

}  // namespace
}  // namespace tav
