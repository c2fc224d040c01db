// Tests of the output that replaces the old one only when complete, and of the file
// identities that tell an output from the inputs.
#include "base/staged_output.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/process.h"
#include "base/test_temp_dir.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

// The names in the folder, sorted: a left-over temporary file shows here.
std::vector<std::string> names(const TestTempDir& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir.path()))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(StagedOutputTest, TheTargetChangesOnlyAtCommit) {
  enum End { kCommit, kDiscard, kDestroy };
  struct Case {
    const char* name;
    bool oldTarget;  // an earlier output stands at the target
    End end;
  } cases[] = {
      {"new output committed", false, kCommit},
      {"old output replaced", true, kCommit},
      {"new output discarded", false, kDiscard},
      {"old output kept on discard", true, kDiscard},
      {"old output kept when the object goes", true, kDestroy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTempDir dir;
    if (c.oldTarget) dir.write("out.txt", "old");
    const std::vector<std::string> before = names(dir);
    {
      StagedOutput out;
      ASSERT_TRUE(out.open(dir.file("out.txt")));
      EXPECT_NE(out.tempName(), dir.file("out.txt"));
      EXPECT_EQ(fs::path(out.tempName()).parent_path(), dir.path()) << "beside the target";
      ASSERT_TRUE(out.write("new "));
      ASSERT_TRUE(out.write("content"));
      EXPECT_EQ(dir.read("out.txt"), c.oldTarget ? "old" : "") << "untouched while written";
      if (c.end == kCommit) {
        EXPECT_TRUE(out.commit());
      }
      if (c.end == kDiscard) out.discard();
      if (c.end != kDestroy) {
        EXPECT_FALSE(out.isOpen());
        EXPECT_EQ(out.tempName(), "");
      }
    }
    if (c.end == kCommit) {
      EXPECT_EQ(dir.read("out.txt"), "new content");
      EXPECT_EQ(names(dir), std::vector<std::string>{"out.txt"});
    } else {
      EXPECT_EQ(names(dir), before) << "nothing left behind";
      if (c.oldTarget) {
        EXPECT_EQ(dir.read("out.txt"), "old");
      }
    }
  }
}

// A name an earlier, killed run left as its temporary file is never reused or removed.
TEST(StagedOutputTest, AnExistingTemporaryNameIsSkipped) {
  TestTempDir dir;
  StagedOutput first;
  ASSERT_TRUE(first.open(dir.file("out.txt")));
  const std::string taken = first.tempName();
  StagedOutput second;
  ASSERT_TRUE(second.open(dir.file("out.txt")));
  EXPECT_NE(second.tempName(), taken);
  ASSERT_TRUE(second.write("second"));
  ASSERT_TRUE(second.commit());
  EXPECT_TRUE(fs::exists(taken));
  EXPECT_EQ(dir.read("out.txt"), "second");
}

// An end removes the new files of as many outputs as are open at once (a run's output and
// its list); each gives its place back when committed, discarded or moved from, so a
// run that writes many outputs one after the other never runs out of them.
TEST(StagedOutputTest, OutputsOpenAtOnceGiveTheirPlaceBack) {
  TestTempDir dir;
  for (int round = 0; round < 3; ++round) {
    std::vector<StagedOutput> open(kProcEndRemovals);
    for (int i = 0; i < kProcEndRemovals; ++i) {
      ASSERT_TRUE(open[i].open(dir.file("out" + std::to_string(i) + ".txt"))) << round;
    }
    StagedOutput more;
    EXPECT_FALSE(more.open(dir.file("more.txt")));
    StagedOutput moved = std::move(open[0]);
    ASSERT_TRUE(moved.commit());
    open[1].discard();
    ASSERT_TRUE(more.open(dir.file("more.txt")));
  }
  EXPECT_EQ(names(dir), (std::vector<std::string>{"out0.txt"}));
}

// Room set aside ahead of the writes (where the system does) is given back at commit:
// the output holds its bytes and takes no more room than they need, also when written in
// pieces of every size and moved from one object to another on the way.
TEST(StagedOutputTest, AGrownOutputHoldsItsBytesAlone) {
  TestTempDir dir;
  std::string expected;
  StagedOutput out;
  ASSERT_TRUE(out.open(dir.file("out.txt")));
  for (const std::size_t size : {std::size_t{1}, std::size_t{3} << 20, std::size_t{7},
                                 std::size_t{1} << 20, std::size_t{1500000}}) {
    const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
    ASSERT_TRUE(out.write(piece));
    expected += piece;
    if (size == 7) {
      StagedOutput moved = std::move(out);
      out = std::move(moved);
    }
  }
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(dir.read("out.txt"), expected);
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("out.txt").c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), expected.size());
  EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, expected.size() + (1u << 20))
      << "the room past the end is given back";
#endif
}

TEST(StagedOutputTest, RefusalsLeaveNothing) {
  TestTempDir dir;
  dir.write("aim.txt", "aimed at");
  std::error_code ec;
  fs::create_symlink(dir.path() / "aim.txt", dir.path() / "link.txt", ec);
  const bool links = !ec;
  fs::create_symlink(dir.path() / "gone.txt", dir.path() / "dangling.txt", ec);
  // A missing folder is "not found" on POSIX and "path not found" on Windows.
  constexpr int kAnyCode = -1;
  struct Case {
    std::string target;
    int code;
  } cases[] = {
      {dir.file("missing/out.txt"), kAnyCode},
      {dir.file("aim.txt/out.txt"), kAnyCode},
      {dir.file("link.txt"), kFsAccessDenied},
      {dir.file("dangling.txt"), kFsAccessDenied},
  };
  const std::vector<std::string> before = names(dir);
  for (const Case& c : cases) {
    if (!links && c.code == kFsAccessDenied) continue;  // the host makes no links
    StagedOutput out;
    EXPECT_FALSE(out.open(c.target)) << c.target;
    if (c.code == kAnyCode) {
      EXPECT_NE(fsError(), kFsOk) << c.target;
    } else {
      EXPECT_EQ(fsError(), c.code) << c.target;
    }
    EXPECT_FALSE(out.isOpen());
  }
  EXPECT_EQ(names(dir), before);
  EXPECT_EQ(dir.read("aim.txt"), "aimed at");
}

TEST(FileIdTest, NamesOfOneFileShareTheIdentity) {
  TestTempDir dir;
  dir.write("a.txt", "same bytes");
  dir.write("b.txt", "same bytes");
  std::error_code ec;
  fs::create_hard_link(dir.path() / "a.txt", dir.path() / "hard.txt", ec);
  const bool hard = !ec;
  fs::create_symlink(dir.path() / "a.txt", dir.path() / "soft.txt", ec);
  const bool soft = !ec;
  fs::create_directory(dir.path() / "sub");
  const auto a = fsFileId(dir.file("a.txt"));
  ASSERT_TRUE(a.has_value());
  struct Case {
    std::string name;
    bool same;
    bool possible;
  } cases[] = {
      {dir.file("a.txt"), true, true},    {dir.file("sub/../a.txt"), true, true},
      {dir.file("hard.txt"), true, hard}, {dir.file("soft.txt"), true, soft},
      {dir.file("b.txt"), false, true},
  };
  for (const Case& c : cases) {
    if (!c.possible) continue;
    const auto id = fsFileId(c.name);
    ASSERT_TRUE(id.has_value()) << c.name;
    EXPECT_EQ(*id == *a, c.same) << c.name;
  }
  EXPECT_FALSE(fsFileId(dir.file("missing.txt")).has_value());
  EXPECT_EQ(fsError(), kFsNotFound);
}

TEST(FileIdTest, LinksAreToldFromFiles) {
  TestTempDir dir;
  dir.write("a.txt", "x");
  std::error_code ec;
  fs::create_symlink(dir.path() / "a.txt", dir.path() / "soft.txt", ec);
  if (ec) GTEST_SKIP() << "the host makes no symbolic links";
  fs::create_symlink(dir.path() / "gone.txt", dir.path() / "dangling.txt", ec);
  EXPECT_TRUE(fsIsLink(dir.file("soft.txt")));
  EXPECT_TRUE(fsIsLink(dir.file("dangling.txt")));
  EXPECT_FALSE(fsIsLink(dir.file("a.txt")));
  EXPECT_FALSE(fsIsLink(dir.file("missing.txt")));
}

TEST(FileIdTest, OsErrorTextIsOneLine) {
  const std::string text = fsOsErrorText(fsFileId("/nonexistent/x") ? 0 : fsOsError());
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_NE(text, fsOsErrorText(0)) << "a failure has its own words";
}

}  // namespace
}  // namespace tav
