// Tests of the process helpers: local time against the C library, own path, sleep.
#include "base/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>

namespace tav {
namespace {

// The whole seconds of the precise system clock. time() may read a coarser clock that
// lags it by a tick, so that a second just begun would seem to lie in the future.
std::time_t preciseSeconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::time_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

TEST(ProcessTest, LocalTimeAgreesWithTheCLibrary) {
  const std::time_t before = preciseSeconds();
  const LocalTime t = procLocalTime();
  const std::time_t after = preciseSeconds();
  std::tm parts{};
  parts.tm_year = t.year - 1900;
  parts.tm_mon = t.month - 1;
  parts.tm_mday = t.day;
  parts.tm_hour = t.hour;
  parts.tm_min = t.minute;
  parts.tm_sec = t.second;
  parts.tm_isdst = -1;
  const std::time_t back = std::mktime(&parts);
  EXPECT_GE(back, before);
  EXPECT_LE(back, after);
  EXPECT_GE(t.millisecond, 0);
  EXPECT_LT(t.millisecond, 1000);
}

TEST(ProcessTest, ProgramPathIsThisProgram) {
  const std::string path = procProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(std::filesystem::path(path).is_absolute());
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(std::filesystem::path(path).stem(), "tavrin_tests");
}

}  // namespace
}  // namespace tav
