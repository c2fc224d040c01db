// Process helpers on POSIX: clock_gettime with localtime_r, and /proc/self/exe.
#include <time.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "base/process.h"

namespace tav {

LocalTime procLocalTime() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm parts{};
  ::localtime_r(&now.tv_sec, &parts);
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  t.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  return t;
}

std::string procProgramPath() {
  // readlink does not say when it cut the path, so grow until it fits with room left.
  std::vector<char> buf(PATH_MAX);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size())
      return std::string(buf.data(), static_cast<std::size_t>(n));
    buf.resize(buf.size() * 2);
  }
  return {};
}

bool procOwnsConsole() { return false; }

}  // namespace tav
