// End to end: the export's tag line chooses the columns of the author string, title and
// source; without a usable one the fixed columns 2, 10 and 18 hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/test_temp_dir.h"
#include "convert/convert_test_support.h"
#include "program_runner.h"

namespace tav {
namespace {

constexpr std::size_t kColumns = 25;
// Where the field T11 of a record lies in the working table: behind the flag, PT, AU,
// T1..T7 and TI. Column 11 fills it on the fixed path; a remapped list leaves it blank
// or gives it a filler's column.
constexpr std::size_t kTableHeader = 610, kRecordLength = 1432, kT11 = 1218;

// Column k (from 2) of record r: its letter (B for column 2) and the record number first,
// so that a 2-byte field shows where it came from.
std::string cell(std::size_t k, int r) {
  return std::string(1, static_cast<char>('A' + k - 1)) + std::to_string(r) + " col " +
         std::to_string(k);
}

std::string recordLine(int r, std::string_view lineEnd) {
  std::string line = "J";
  for (std::size_t k = 2; k <= kColumns; ++k) line += "\t" + cell(k, r);
  return line + std::string(lineEnd);
}

// Whether a column list ends with these two values as its last two lines.
bool endsWithLines(const std::string& list, const std::string& last2, const std::string& last) {
  const std::string tail = last2 + "\r\n" + last + "\x1A";
  return list == tail || list.ends_with("\n" + tail);
}

class TagLine : public ::testing::Test {
 protected:
  // Converts the export; false when the run failed.
  bool convert(const std::string& exportBytes) {
    work_.write("data.txt", exportBytes);
    const ProgramResult r = runProgram(work_.path(), aside_.file("stderr"), " ");
    EXPECT_EQ(r.errors, "");
    return r.exitCode == 0;
  }
  std::string read(std::string_view name) const { return work_.read(name); }

  TestTempDir work_;
  TestTempDir aside_;
};

TEST_F(TagLine, ChoosesTheColumnsOrKeepsTheFixedOnes) {
  const std::string fixed =
      "PT\tAU\tBA\tCA\tGP\tRI\tOI\tBE\tZ2\tTI\tX1\tY1\tZ1\tFT\tPN\tAE\tZ3\tSO\tLA";
  const std::string core = "PT\tAU\tBA\tBE\tGP\tAF\tBF\tCA\tTI\tSO\tSE\tBS";
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* what;
    std::string head;  // everything before the two records
    std::string lineEnd;
    std::size_t au, ti, so;
    std::string t11;  // of the second record
  } cases[] = {
      {"the fixed layout", fixed + "\r\n", "\r\n", 2, 10, 18, "K2"},
      {"TI 9 and SO 10, CR LF", core + "\r\n", "\r\n", 2, 9, 10, "  "},
      {"TI 9 and SO 10, LF", core + "\n", "\n", 2, 9, 10, "  "},
      {"TI 9 and SO 10 after a byte-order mark", bom + core + "\r\n", "\r\n", 2, 9, 10, "  "},
      {"blanks around the tags", " PT\t AU \tBA\tBE\tGP\tAF\tBF\tCA\t TI\tSO \r\n", "\r\n", 2, 9,
       10, "  "},
      {"SO in column 20: column 10 fills T11",
       tagLineOf(22, {{1, "PT"}, {2, "AU"}, {12, "TI"}, {20, "SO"}}) + "\r\n", "\r\n", 2, 12, 20,
       "J2"},
      {"the first of duplicated tags counts", "PT\tSO\tAU\tTI\tSO\tTI\tAU\r\n", "\r\n", 3, 4, 2,
       "  "},
      {"PT not first", tagLineOf(19, {{2, "PT"}, {3, "AU"}, {9, "TI"}, {10, "SO"}}) + "\r\n",
       "\r\n", 2, 10, 18, "K2"},
      {"a tag missing", tagLineOf(19, {{1, "PT"}, {2, "AU"}, {9, "TI"}}) + "\r\n", "\r\n", 2, 10,
       18, "K2"},
      {"a tag past column 255",
       tagLineOf(300, {{1, "PT"}, {2, "AU"}, {9, "TI"}, {256, "SO"}}) + "\r\n", "\r\n", 2, 10, 18,
       "K2"},
      // Longer than a piece, the tag line is also read as a record, with the same list.
      {"a tag line of 1,000 bytes",
       tagLineOf(19, {{1, "PT"}, {2, "AU"}, {9, "TI"}, {10, "SO"}}) + std::string(1000, ' ') +
           "\r\n",
       "\r\n", 2, 9, 10, "  "},
      {"a first line past 65,536 bytes",
       tagLineOf(19, {{1, "PT"}, {2, "AU"}, {9, "TI"}, {10, "SO"}}) + std::string(70000, ' ') +
           "\r\n",
       "\r\n", 2, 10, 18, "K2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(convert(c.head + recordLine(1, c.lineEnd) + recordLine(2, c.lineEnd)));
    for (const auto& [file, col] :
         {std::pair{"au.txt", c.au}, {"ti.txt", c.ti}, {"so.txt", c.so}}) {
      EXPECT_TRUE(endsWithLines(read(file), cell(col, 1), cell(col, 2)))
          << file << ": " << read(file);
    }
    const std::string table = read("tavrin.dbf");
    ASSERT_GE(table.size(), kTableHeader + kRecordLength);
    EXPECT_EQ(table.substr(table.size() - 1 - kRecordLength + kT11, 2), c.t11);
  }
}

TEST_F(TagLine, WithoutAnyLineEndTheFixedColumnsHold) {
  std::string line = recordLine(1, "");
  ASSERT_TRUE(convert(line));
  EXPECT_EQ(read("ti.txt"), cell(10, 1) + "\x1A");
  EXPECT_EQ(read("so.txt"), cell(18, 1) + "\x1A");
}

// The quirks of the reading rules hold under a remapped list: a quote inside the title
// cuts it, and a comma after the quote moves the rest of the title into the next column,
// here the source.
TEST_F(TagLine, QuoteInATitleShiftsTheSourceUnderARemappedList) {
  ASSERT_TRUE(
      convert("PT\tAU\tBA\tBE\tGP\tAF\tBF\tCA\tTI\tSO\r\n"
              "J\tA, B\t\t\t\t\t\t\tThe \"big\" idea\tSrc One\r\n"
              "J\tC, D\t\t\t\t\t\t\tThe \"big\" idea, again\tSrc Two\r\n"));
  EXPECT_EQ(read("ti.txt"), "The\r\nThe\x1A");
  EXPECT_EQ(read("so.txt"), "Src One\r\nagain\"\x1A");
  EXPECT_EQ(read("au.txt"), "A, B\r\nC, D\x1A");
}

}  // namespace
}  // namespace tav
