// Tests of the list of records not written: its header, its quoting and the values it
// takes from a record.
#include "records/dropped_list.h"

#include <gtest/gtest.h>

#include <string>

#include "records/record_test_support.h"

namespace tav {
namespace {

TEST(DroppedList, BeginsWithAByteOrderMarkAndTheHeader) {
  std::string out;
  DroppedList::begin(out);
  EXPECT_EQ(out,
            "\xEF\xBB\xBFUT,DI,PY,First author,Title,File,Line,Reason,Kept UT,Kept file,Kept "
            "line\r\n");
}

TEST(DroppedList, QuotesWhatWouldSplitAValueAndJoinsLinesAndItems) {
  Record r = recordOf({{"UT", " WOS:1 "},
                       {"DI", "10.1/a,b"},
                       {"PY", "2020"},
                       {"AU", "Smith, J; Doe, A"},
                       {"TI", "A \"quoted\" title"}});
  r.setLine(12);
  DroppedList list;
  std::string out;
  list.row(r, {"in, 1.txt", "duplicate by DOI", "WOS:0", "first.txt", 3}, out);
  EXPECT_EQ(out,
            "WOS:1,\"10.1/a,b\",2020,\"Smith, J\",\"A \"\"quoted\"\" title\",\"in, 1.txt\",12,"
            "duplicate by DOI,WOS:0,first.txt,3\r\n");

  // Plain-text lines: the title's joined with a blank, the first author alone; a record
  // without the fields and without a line leaves their places empty.
  Record plain;
  plain.addPlainField("AU", "Lee, K");
  plain.continueField("Kim, S");
  plain.addPlainField("TI", "Two");
  plain.continueField("lines");
  out.clear();
  list.row(plain, {"x.txt", "year", {}, {}, 0}, out);
  EXPECT_EQ(out, ",,,\"Lee, K\",Two lines,x.txt,,year,,,\r\n");
}

}  // namespace
}  // namespace tav
