// The rewrite of data.txt, piece by piece: what data2.txt holds for a given data.txt.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/call_stack.h"
#include "base/error.h"
#include "base/file_io_testing.h"
#include "base/file_ops.h"
#include "base/memvar.h"
#include "base/scoped_hook.h"
#include "base/test_temp_dir.h"
#include "console/keyboard_testing.h"
#include "convert/convert_test_support.h"
#include "convert/data_file_rewrite.h"

namespace tav {
namespace {

// Runs the rewrite in a fresh folder holding data.txt and returns data2.txt.
std::string rewrite(const std::string& exportBytes) {
  TestTempDir dir;
  dir.write("data.txt", exportBytes);
  {
    const ScopedHook<std::filesystem::path> inDir(testEnterFolder, dir.path());
    CallFrame proc("TAVRIN");
    rewriteDataFile(proc);
  }
  memvarClear();
  return dir.read("data2.txt");
}

std::string times(char c, std::size_t n) { return std::string(n, c); }

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(DataFileRewrite, PiecesOfThreeHundredBytes) {
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"worked example",
       "\xff\xfePT\tAU\tTI\r\nJ\tSmith, J; Doe, A\tA title\r\nJ\tLee, K\tB\xff"
       "C\r\n",
       "\"J\",\"Smith, J; Doe, A\",\"A title\r\nJ\",\"Lee, K\",\"BC\r\n"},
      {"empty export", "", "\""},
      {"no line end, short", "abc\tdef  ", "\"abc\",\"def"},
      {"lone LF, lone CR, runs of CR", "H\na\nb\rc\r\r\r\rd\r\r\n", "\"a\r\nb\rc\r\rd\r\r\n"},
      {"bytes 254 and 255 anywhere",
       "\xfeH\n\xff"
       "a\xfe\tb\xff",
       "\"a\",\"b"},
      // A full last piece is written whole, its blanks too; the empty read after it
      // writes nothing.
      {"exactly 300 bytes", "PT\tAU\r\nJ\tSmith" + times(' ', 286),
       "\"J\",\"Smith" + times(' ', 286)},
      {"a multiple of 300", "H\n" + times('x', 297) + " " + times('y', 298) + "  ",
       "\"" + times('x', 297) + " " + times('y', 298) + "  "},
      {"one byte past a multiple", "H\n" + times('x', 297) + " " + times('y', 298) + "  z",
       "\"" + times('x', 297) + " " + times('y', 298) + "  z"},
      // The replacements see one piece at a time.
      {"CR LF across the piece boundary", "H\n" + times('a', 297) + "\r\nb\r\n",
       "\"" + times('a', 297) + "\r\r\nb\r\n"},
      {"first line longer than a piece", times('T', 349) + "\nJ\tx\n",
       "\"" + times('T', 349) + "\r\nJ\",\"x\r\n"},
      {"first line of exactly 300 bytes", times('H', 299) + "\nJ\tx\r\n", "\"J\",\"x\r\n"},
      {"a piece of TABs grows", "H\n" + times('\t', 298), "\"" + repeat("\",\"", 298)},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite(c.in), c.out) << c.what;
}

// UTF-16 exports and Mac line ends: the pieces are pieces of the decoded export, so every
// rule above holds for the decoded bytes.
TEST(DataFileRewrite, DecodedExports) {
  const std::string bom16 = "\xFF\xFE";
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"a UTF-16 byte-order mark alone is no UTF-16", bom16, "\""},
      {"UTF-16 with a surrogate pair",
       bom16 + utf16Units("PT\tTI\r\nJ\t") + std::string("\x3D\xD8\x00\xDE", 4) +
           utf16Units("\r\n"),
       "\"J\",\"\xF0\x9F\x98\x80\r\n"},
      {"UTF-16 with an unpaired surrogate",
       bom16 + utf16Units("PT\tTI\r\nJ\t") + std::string("\x00\xDE", 2) + utf16Units("x"),
       "\"J\",\"\xEF\xBF\xBDx"},
      {"UTF-16 with an odd byte count", bom16 + utf16Units("PT\r\nJ\tx") + "y", "\"J\",\"x"},
      // Decoded, the CR is byte 300 and its LF byte 301; the raw file crosses several
      // reads too.
      {"UTF-16 with CR LF across a piece boundary",
       bom16 + utf16Units("H\r\n" + times('a', 293) + "\r\n" + times('b', 2500) + "\r\nc"),
       "\"" + times('a', 293) + "\r\r\n" + times('b', 2500) + "\r\nc"},
      {"Mac line ends, UTF-8", "PT\tAU\rJ\tx\rK\ty\r", "\"J\",\"x\r\nK\",\"y\r\n"},
      {"Mac line ends, UTF-16", bom16 + utf16Units("PT\tAU\rJ\tx\rK\ty\r"),
       "\"J\",\"x\r\nK\",\"y\r\n"},
      // Read as LF, a CR at the end of a piece gives no CR CR LF.
      {"Mac line end at a piece boundary",
       "PT\tA\r" + times('a', 294) + "\r" + times('b', 9) + "\r",
       "\"" + times('a', 294) + "\r\n" + times('b', 9) + "\r\n"},
      {"not PT TAB: lone CRs stay", "H\tA\rB\nJ\rx\ry\r\n", "\"J\rx\ry\r\n"},
      {"first line ends CR LF: lone CRs stay", "PT\tA\r\nJ\rx\r", "\"J\rx\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite(c.in), c.out) << c.what;
}

// The file layer fails once, on the call after the given key poll of the rewrite (0: the
// first call of all, FOPEN's), with a sharing violation; the handler answers retry.
struct RaisedFailure {
  int genCode;
  std::string fileName;
  int osCode;
};

std::vector<RaisedFailure> rewriteFailingOnce(const std::string& exportBytes, int poll,
                                              std::string& out) {
  constexpr int kSharing = 32;
  std::vector<RaisedFailure> raised;
  const ErrorHandlerScope handler([&](ErrorRecord& rec) {
    raised.push_back({rec.genCode, rec.fileName, rec.osCode});
    return Value(true);
  });
  int polls = 0;
  const ScopedHook<KeySource> keys{keySetSource, [&](int) {
                                     if (++polls == poll) fsFailNextCall(kSharing);
                                     return 0;
                                   }};
  if (poll == 0) fsFailNextCall(kSharing);
  out = rewrite(exportBytes);
  return raised;
}

// A step that fails is raised with its file and code, and retried: data2.txt comes out as
// without the failure, never cut short where the failed read was.
TEST(DataFileRewrite, FailedStepsAreRaisedAndRetried) {
  const std::string plain = "PT\tAU\r\n" + repeat("J\tAuthor, A; Other, B\r\n", 1500);
  const std::string utf16 = "\xFF\xFE" + utf16Units(plain);
  const struct {
    const char* what;
    const std::string& in;
    int poll;
    int genCode;
    const char* file;
  } cases[] = {
      {"open", plain, 0, kGenOpen, "data.txt"},
      {"first read", plain, 1, kGenRead, "data.txt"},
      {"read after 64 pieces", plain, 2, kGenRead, "data.txt"},
      // The decoded piece comes from bytes read before: the write is the next call.
      {"write after 64 decoded pieces", utf16, 2, kGenWrite, "data2.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    const std::vector<RaisedFailure> raised = rewriteFailingOnce(c.in, c.poll, out);
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].genCode, c.genCode);
    EXPECT_EQ(raised[0].fileName, c.file);
    EXPECT_EQ(raised[0].osCode, 32);
    EXPECT_EQ(out, rewrite(c.in));
  }
}

// A failed write of data2.txt offers Quit and Retry only, so that no run goes on with
// data2.txt cut short: Quit ends the run, and Default, which the alert does not offer, is
// an answer no rewrite can take (the unrecoverable-error routine). Neither writes on.
TEST(DataFileRewrite, FailedWriteEndsOnQuitAndRefusesDefault) {
  struct Unrecoverable {
    int code;
  };
  const std::string utf16 =
      "\xFF\xFE" + utf16Units("PT\tAU\r\n" + repeat("J\tAuthor, A; Other, B\r\n", 1500));
  const std::size_t whole = rewrite(utf16).size();
  const struct {
    const char* what;
    bool quit;
  } cases[] = {{"quit", true}, {"default", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestTempDir dir;
    dir.write("data.txt", utf16);
    std::vector<unsigned> offered;
    const ErrorHandlerScope handler([&](ErrorRecord& rec) -> Value {
      offered.push_back(rec.flags);
      if (c.quit) throw RunEnd{};
      return Value(false);
    });
    const ScopedHook<FatalHandler> fatal(
        errSetFatal, [](int code, std::string_view) { throw Unrecoverable{code}; });
    // As in FailedStepsAreRaisedAndRetried: the write follows the second key poll.
    int polls = 0;
    const ScopedHook<KeySource> keys{keySetSource, [&](int) {
                                       if (++polls == 2) fsFailNextCall(112);
                                       return 0;
                                     }};
    bool ended = false;
    int fatalCode = 0;
    try {
      const ScopedHook<std::filesystem::path> inDir(testEnterFolder, dir.path());
      CallFrame proc("TAVRIN");
      rewriteDataFile(proc);
    } catch (const RunEnd&) {
      ended = true;
    } catch (const Unrecoverable& u) {
      fatalCode = u.code;
    }
    // The run's end would close the procedure's files; here the test does.
    for (const char* name : {"INFILE", "OUTFILE"}) {
      if (const Value* handle = memvarFind(name)) FCLOSE(*handle);
    }
    memvarClear();
    EXPECT_EQ(offered, std::vector<unsigned>{kCanRetry});
    EXPECT_EQ(ended, c.quit);
    EXPECT_EQ(fatalCode, c.quit ? 0 : 9001);
    EXPECT_LT(dir.read("data2.txt").size(), whole);
  }
}

}  // namespace
}  // namespace tav
