// Reads tables written by the store with an independent reader (the distribution's
// dbfread module, through tests/dbf_reader_check.py) and compares what it sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "convert/convert_test_support.h"
#include "convert/working_table.h"
#include "table/db_create.h"
#include "table/table_test_support.h"
#include "tests/dbf_reader.h"

namespace tav {
namespace {

// Writes tables through the store, closes them, and compares an outside reader's text dump with
// text put together here. The structure table's record lines and the working table's field lines
// come from kWorkingTableRows, but the header figures are literals, so a changed width or row
// count needs new figures too. Both tests close the tables before calling readerView, because the
// last appended record may still be in the buffer.
class DbfReader : public TableTest {
 protected:
  // What the reader prints for the table file.
  std::string readerView(std::string_view table) {
    return dbfReaderView(path(table), path("reader.out"));
  }
};

TEST_F(DbfReader, StructureTableWithItsEighteenRows) {
  ErrorCatcher errors;
  ASSERT_TRUE(__DBCREATE(Value(path("temp"))));
  fillStructureTable();
  DBCLOSEALL();
  std::string expected =
      "header version=0x03 count=18 headerlen=162 recordlen=18 date=2024-05-17\n"
      "field FIELD_NAME C 10 0\nfield FIELD_TYPE C 1 0\nfield FIELD_LEN N 3 0\n"
      "field FIELD_DEC N 3 0\n";
  int n = 0;
  for (const StructureRow& row : kWorkingTableRows) {
    // FIELD_DEC stays blank in the rows, which the reader reports as None. Names keep their
    // written case at this stage, "au" and not "AU".
    expected += "record " + std::to_string(++n) + " FIELD_NAME=" + std::string(row.name) +
                "|FIELD_TYPE=" + std::string(row.type) +
                "|FIELD_LEN=" + std::to_string(row.length) + "|FIELD_DEC=None\n";
  }
  expected += "deleted 0\n";
  EXPECT_EQ(readerView("temp.dbf"), expected);
  EXPECT_EQ(errors.count(), 0u);
}

TEST_F(DbfReader, WorkingTableHonoursTheLongAuthorField) {
  ErrorCatcher errors;
  ASSERT_TRUE(__DBCREATE(Value(path("temp"))));
  fillStructureTable();
  ASSERT_TRUE(__DBCREATE(Value(path("tavrin")), Value(path("temp"))));
  std::string authors;
  while (authors.size() < 1100) authors += "Doe, J.; ";
  // The long author list and the 250-byte title overrun their fields, the quote mark must come
  // through as data, and the last record is wholly blank.
  struct Rec {
    std::string pt, au, ti, so;
  } recs[] = {
      {"J", authors, "A title", "A source"},
      {"J\"", "Smith, A", std::string(250, 't'), ""},
      {"", "", "", ""},
  };
  for (const Rec& r : recs) {
    DBAPPEND();
    fieldAssign("PT", Value(r.pt));
    fieldAssign("AU", Value(r.au));
    fieldAssign("TI", Value(r.ti));
    fieldAssign("SO", Value(r.so));
  }
  DBCLOSEALL();

  // 610 is 32 + 18 * 32 + 2. 1432 is the deletion flag plus 4 + 999 + 14 * 2 + 200 + 200.
  std::string expected =
      "header version=0x03 count=3 headerlen=610 recordlen=1432 date=2024-05-17\n";
  for (const StructureRow& row : kWorkingTableRows) {
    std::string name(row.name);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    expected += "field " + name + " C " + std::to_string(row.length) + " 0\n";
  }
  // Cuts first, then strips. The author text repeats 9 bytes up to 1107; cut to 999 it ends in a
  // blank, which has to go, leaving 998.
  auto trimmed = [](std::string s, std::size_t width) {
    s.resize(std::min(s.size(), width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  int n = 0;
  for (const Rec& r : recs) {
    expected +=
        "record " + std::to_string(++n) + " PT=" + trimmed(r.pt, 4) + "|AU=" + trimmed(r.au, 999);
    // No record assigns the T fields, so they read back empty. They still have to appear in field
    // order, with TI between T7 and T11.
    for (int t = 1; t <= 7; ++t) expected += "|T" + std::to_string(t) + "=";
    expected += "|TI=" + trimmed(r.ti, 200);
    for (int t = 11; t <= 17; ++t) expected += "|T" + std::to_string(t) + "=";
    expected += "|SO=" + trimmed(r.so, 200) + "\n";
  }
  expected += "deleted 0\n";
  EXPECT_EQ(readerView("tavrin.dbf"), expected);
  EXPECT_EQ(errors.count(), 0u);
}

}  // namespace
}  // namespace tav
