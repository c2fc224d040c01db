// The staged output aimed at a device: written where it is, never renamed over. The
// device is a null device made in a temporary folder, so that a fault replaces no device
// of the machine.
#include "base/staged_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>

#include "base/test_temp_dir.h"

namespace tav {
namespace {

namespace fs = std::filesystem;

TEST(StagedOutputPosix, ADeviceIsWrittenDirectlyAndStaysADevice) {
  TestTempDir dir;
  const std::string device = dir.file("null");
  // The null device's numbers on Linux; making a node needs the right to, so the test
  // runs where it is given.
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no right to make a device node here";
  }
  ASSERT_TRUE(fsIsDevice(device));
  EXPECT_FALSE(fsIsDevice(dir.path().string())) << "a folder is no device";
  dir.write("file.txt", "x");
  EXPECT_FALSE(fsIsDevice(dir.file("file.txt")));
  EXPECT_FALSE(fsIsDevice(dir.file("missing.txt")));

  for (const bool commit : {true, false}) {
    StagedOutput out;
    ASSERT_TRUE(out.open(device)) << fsError();
    EXPECT_EQ(out.tempName(), "") << "no file beside the device";
    EXPECT_TRUE(out.write("records\n"));
    if (commit) {
      EXPECT_TRUE(out.commit()) << fsError();
    } else {
      out.discard();
    }
    EXPECT_TRUE(fs::is_character_file(device)) << (commit ? "commit" : "discard");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 2u) << "the device and file.txt alone";
  }
}

}  // namespace
}  // namespace tav
