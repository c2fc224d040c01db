// Tests of the working table's files: the structure table with its 18 rows and the table
// made from it, byte for byte.
#include "convert/working_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/convert_test_support.h"
#include "table/db_create.h"
#include "table/table_test_support.h"

namespace tav {
namespace {

using DbfFile = TableTest;

// Checks the size before and after closing, then each record. 487 is a header of 32 + 4 * 32 + 2 =
// 162 bytes, 18 records of 18 bytes, and the end-of-file byte.
TEST_F(DbfFile, StructureTableWithEighteenRowsIs487Bytes) {
  ErrorCatcher errors;
  ASSERT_TRUE(__DBCREATE(Value(path("temp"))));
  fillStructureTable();
  // The 18th row is still in the buffer; the first row overwrote the end-of-file byte.
  EXPECT_EQ(bytes("temp.dbf").size(), 162u + 17 * 18);
  // Closing writes the buffered 18th record and the end-of-file byte, taking the file from 468 to
  // 487 bytes.
  DBCLOSEALL();
  const std::string file = bytes("temp.dbf");
  ASSERT_EQ(file.size(), 487u);
  EXPECT_EQ(file.substr(0, 32), header(18, 162, 18));
  EXPECT_EQ(file.back(), '\x1a');
  for (std::size_t r = 0; r < 18; ++r) {
    // The leading blank marks a record that is not deleted. Names are padded on the right to 10,
    // lengths on the left to 3, and the last three blanks are FIELD_DEC. Row 1 ends in "c  4" and
    // those blanks.
    std::string rec = " ";
    const StructureRow& row = kWorkingTableRows[r];
    rec += std::string(row.name).append(10 - row.name.size(), ' ');
    rec += row.type;
    const std::string len = std::to_string(row.length);
    rec += std::string(3 - len.size(), ' ') + len + "   ";
    EXPECT_EQ(file.substr(162 + r * 18, 18), rec) << "row " << r + 1;
  }
  EXPECT_EQ(errors.count(), 0u);
}

TEST_F(DbfFile, WorkingTableIs611BytesWithTheLengthOfAuInTwoBytes) {
  ErrorCatcher errors;
  ASSERT_TRUE(__DBCREATE(Value(path("temp"))));
  fillStructureTable();
  ASSERT_TRUE(__DBCREATE(Value(path("tavrin")), Value(path("temp"))));
  EXPECT_EQ(SELECT(), 1);
  EXPECT_EQ(areaCurrent()->alias(), "TAVRIN");
  const std::string file = bytes("tavrin.dbf");
  ASSERT_EQ(file.size(), 611u);
  EXPECT_EQ(file.substr(0, 32), header(0, 610, 1432));
  // A length above 255 spills into the byte after the length byte: 0x03E7 is 999. PT and SO fit in
  // one byte and leave the second at 0.
  EXPECT_EQ(file.substr(64, 32), descriptor("AU", 'C', 0xE7, 0x03));
  EXPECT_EQ(file.substr(32, 32), descriptor("PT", 'C', 4, 0));
  EXPECT_EQ(file.substr(32 + 32 * 17, 32), descriptor("SO", 'C', 200, 0));
  // The explicit count of 3 is needed because the literal holds a zero byte, which would otherwise
  // end the string after 0x0d.
  EXPECT_EQ(file.substr(608), std::string("\x0d\x00\x1a", 3));

  DBCLOSEALL();
  // Opening the file afresh makes the field list below come from the stored header, so the
  // two-byte length of AU is tested on reading too.
  ASSERT_TRUE(DBUSEAREA(Value(), Value(), Value(path("tavrin"))));
  const std::vector<FieldDef>& f = areaCurrent()->fields();
  ASSERT_EQ(f.size(), 18u);
  // Offsets count from the start of the record, where byte 0 is the deletion flag. PT is at 1, AU
  // at 1 + 4 = 5, T1 at 5 + 999 = 1004, and SO at 1232, which with its 200 bytes gives the record
  // length of 1432.
  struct Expect {
    std::size_t index;
    const char* name;
    std::uint16_t length, offset;
  } expect[] = {{0, "PT", 4, 1},      {1, "AU", 999, 5},    {2, "T1", 2, 1004},
                {8, "T7", 2, 1016},   {9, "TI", 200, 1018}, {10, "T11", 2, 1218},
                {16, "T17", 2, 1230}, {17, "SO", 200, 1232}};
  for (const Expect& e : expect) {
    EXPECT_EQ(f[e.index].name, e.name);
    EXPECT_EQ(f[e.index].length, e.length) << e.name;
    EXPECT_EQ(f[e.index].offset, e.offset) << e.name;
  }
  EXPECT_EQ(areaCurrent()->recordLength(), 1432u);
  EXPECT_EQ(errors.count(), 0u);
}

}  // namespace
}  // namespace tav
