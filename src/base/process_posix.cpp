// Process helpers on POSIX: clock_gettime with localtime_r, /proc/self/exe, and the
// termination signals that remove an unfinished file.
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <vector>

#include "base/handler_flags.h"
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

namespace {

extern "C" void posixEndBySignal(int number) noexcept {
  for (const char* name : handlerFlags.removedOnEnd) {
    if (name[0] != '\0') ::unlink(name);
  }
  const int settled = handlerFlags.settledExit.load();
  ::_exit(settled >= 0 ? settled : 128 + number);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The hold's depth and the signal mask from before its outermost level: main thread
// only, for the process, since the mask is the process's and a hold may span a run's
// records being made anew.
int holdDepth = 0;
sigset_t maskBeforeHold;

void posixCatchEndingSignals() {
  for (const int number : kEndingSignals) {
    struct sigaction old {};
    ::sigaction(number, nullptr, &old);
    if (old.sa_handler == SIG_IGN || old.sa_handler == posixEndBySignal) continue;
    struct sigaction act {};
    act.sa_handler = posixEndBySignal;
    sigfillset(&act.sa_mask);
    ::sigaction(number, &act, nullptr);
  }
}

}  // namespace

void procHoldEnding() {
  if (holdDepth++ > 0) return;
  sigset_t held;
  sigemptyset(&held);
  for (const int number : kEndingSignals) sigaddset(&held, number);
  ::pthread_sigmask(SIG_BLOCK, &held, &maskBeforeHold);
}

void procReleaseEnding() {
  if (holdDepth == 0 || --holdDepth > 0) return;
  ::pthread_sigmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

static_assert(HandlerFlags::kEndRemovals == kProcEndRemovals);

int procRemoveOnEnd(std::string_view name) {
  if (name.empty() || name.size() >= sizeof handlerFlags.removedOnEnd[0] ||
      name.find('\0') != std::string_view::npos) {
    return -1;
  }
  const ProcEndingHold hold;
  for (int slot = 0; slot < kProcEndRemovals; ++slot) {
    char* kept = handlerFlags.removedOnEnd[slot];
    if (kept[0] != '\0') continue;
    std::memcpy(kept, name.data(), name.size());
    kept[name.size()] = '\0';
    posixCatchEndingSignals();
    return slot;
  }
  return -1;
}

void procForgetOnEnd(int slot) {
  if (slot < 0 || slot >= kProcEndRemovals) return;
  const ProcEndingHold hold;
  handlerFlags.removedOnEnd[slot][0] = '\0';
}

bool procExpandsWildcards() { return false; }

bool procOwnsConsole() { return false; }

void procWaitForKey() {}

}  // namespace tav
