// End to end: the program started in a folder as a user or a script starts it, with or
// without an export: what it says, what it waits for, and what it leaves.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/conversion_fixture.h"

namespace tav::conversion_test {
namespace {

TEST_F(Conversion, MissingExportLeavesTheFolderAlone) {
  const ProgramResult r = run("  ");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_TRUE(fs::is_empty(work_.path()));
  // Without a terminal, what the screen would show is written out as plain text.
  EXPECT_EQ(r.output,
            "\n"
            "This routine reads data saved using the \"fast save\" option in WoS.\n"
            "The data should be saved in the WIN format and the resulting file\n"
            "should be named \"data.txt\". The routine and the data are in the same \n"
            "folder.\n"
            "\n"
            "The routine outputs a file \"wos.txt\" in the plain text format of WoS \n"
            "and the files au.txt, ti.txt, and so.txt, separately.\n"
            "\n"
            "Press any key to continue... \n"
            "The file data.txt is missing.\n"
            "Press any key to continue... \n");
}

// A likely export under another name is named after the message, with what to do; a
// folder of such a name is no export.
TEST_F(Conversion, MissingExportNamesALikelyOne) {
  const struct {
    const char* what;
    std::vector<const char*> files;
    std::vector<const char*> folders;
    std::string hint;  // empty: none
  } cases[] = {
      {"nothing like it", {"notes.txt", "data.csv"}, {}, ""},
      {"hidden extension",
       {"data.txt.txt"},
       {},
       "The folder holds data.txt.txt: rename it to data.txt (its .txt was hidden).\n"},
      {"saved as the service names it",
       {"savedrecs (3).txt"},
       {},
       "The folder holds savedrecs (3).txt, an export as saved: rename it to data.txt.\n"},
      {"both: the renamed one first",
       {"savedrecs.txt", "data.txt.txt"},
       {},
       "The folder holds data.txt.txt: rename it to data.txt (its .txt was hidden).\n"},
      {"folders only", {}, {"data.txt.txt", "savedrecs.txt"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestTempDir folder;
    for (const char* f : c.files) folder.write(f, "PT\tAU\r\n");
    for (const char* d : c.folders) fs::create_directory(folder.path() / d);
    const ProgramResult r = runProgram(folder.path(), aside_.file("stderr"), "  ");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.output.ends_with("The file data.txt is missing.\n" + c.hint +
                                   "Press any key to continue... \n"))
        << r.output;
  }
}

// A script whose input ends before the key the run waits for must not take a run that
// converted nothing for a complete one: exit code 1, one line on the error stream, and
// nothing written. Only the wait after a missing export, which ends the run either way,
// takes the end as a cancel.
TEST_F(Conversion, EndOfInputAtThePromptFailsTheRun) {
  const std::string noKey = "\r\nStandard input ended: the key this run waited for never came\r\n";
  const std::string cancelled = "\r\nCancelled at: INKEY (0)\r\n__WAIT (0)\r\nTAVRIN (16)\r\n";
  const struct {
    const char* what;
    bool exportThere;
    const char* feed;   // the shell's words before the program
    const char* input;  // and after it
    int exitCode;
    const std::string& errors;
  } cases[] = {
      {"an empty pipe", true, "printf '' | ", "", 1, noKey},
      {"/dev/null", true, "", " </dev/null", 1, noKey},
      {"a closed input", true, "", " <&-", 1, noKey},
      {"one key, no export", false, "printf ' ' | ", "", 0, cancelled},
  };
  for (const auto& c : cases) {
    TestTempDir folder;
    if (c.exportThere) folder.write("data.txt", std::string(kColumnTags) + record("A", "T", "S"));
    const std::string command = "cd '" + folder.path().string() + "' && " + c.feed + "'" +
                                kTestProgram + "'" + c.input + " >/dev/null 2>'" +
                                aside_.file("stderr") + "'";
    const int status = std::system(command.c_str());
    ProgramResult r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.errors = aside_.read("stderr");
    EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(r.errors, c.errors) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()),
              c.exportThere ? 1 : 0)
        << c.what << ": nothing is written";
  }
}

TEST_F(Conversion, FolderNamedLikeTheExportCountsAsMissing) {
  fs::create_directory(work_.path() / "data.txt");
  EXPECT_EQ(run("  ").exitCode, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(work_.path()), fs::directory_iterator()), 1);
}

// Folders that hold something other than plain files where the program expects them.
TEST_F(Conversion, ExportThatIsNoPlainFileCountsAsMissing) {
  const auto fifo = [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); };
  const auto zeros = [](const fs::path& p) { fs::create_symlink("/dev/zero", p); };
  const std::pair<const char*, void (*)(const fs::path&)> cases[] = {
      {"a FIFO", fifo}, {"a link to /dev/zero", zeros}};
  for (const auto& [what, make] : cases) {
    TestTempDir folder;
    make(folder.path() / "data.txt");
    ProgramRun run(folder.path(), aside_.file("stderr"));
    run.send("  ");
    const ProgramResult r = run.finish(std::chrono::seconds(30));
    EXPECT_EQ(r.exitCode, 0) << what << ": " << r.errors;
    EXPECT_EQ(r.errors, "") << what;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << what << ": nothing is created";
  }
}

}  // namespace
}  // namespace tav::conversion_test
