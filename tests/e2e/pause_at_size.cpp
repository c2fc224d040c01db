// Test hook preloaded into the program: stops the process the moment one of its writes
// takes a named file past a given size, so that a test can act while a stage is known
// to be running, on an input of any size and on a machine of any load.
//
// Set in the program's environment:
//   TEST_PAUSE_FILE  the file's name (its last part), as the program writes it
//   TEST_PAUSE_SIZE  the size in bytes the file must exceed after a write
// or, to stop once a file has taken its final name:
//   TEST_PAUSE_RENAMED  the name (its last part) a rename gives
// The process stops itself once (SIGSTOP) right after that call returned; its parent
// sees the stop through waitpid(WUNTRACED) and lets it go on with SIGCONT. Signals sent
// while it is stopped are delivered when it goes on.
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

std::atomic<bool> paused{false};

// Whether descriptor fd is open on the watched file.
bool isWatched(int fd, std::string_view name) {
  char link[64];
  char target[4096];
  if (std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd) <= 0) return false;
  const ssize_t n = ::readlink(link, target, sizeof target);
  if (n <= 0 || static_cast<std::size_t>(n) <= name.size()) return false;
  const std::string_view path(target, static_cast<std::size_t>(n));
  return path.substr(path.size() - name.size()) == name &&
         path[path.size() - name.size() - 1] == '/';
}

// Stops the process once the watched file has grown enough.
void watch(int fd) {
  const char* name = std::getenv("TEST_PAUSE_FILE");
  const char* size = std::getenv("TEST_PAUSE_SIZE");
  if (name == nullptr || size == nullptr || !isWatched(fd, name)) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= std::atoll(size)) return;
  if (!paused.exchange(true)) ::raise(SIGSTOP);
}

// Called after every successful write.
void afterWrite(int fd) {
  if (paused.load()) return;
  const int savedErrno = errno;  // the caller sees the write's own outcome only
  watch(fd);
  errno = savedErrno;
}

// Stops the process once a file has been given the watched name.
void afterRename(const char* to) {
  const char* name = std::getenv("TEST_PAUSE_RENAMED");
  if (name == nullptr || paused.load()) return;
  const std::string_view path(to);
  const std::string_view want(name);
  if (path != want && !(path.ends_with(want) && path[path.size() - want.size() - 1] == '/')) return;
  if (!paused.exchange(true)) ::raise(SIGSTOP);
}

template <typename Fn>
Fn next(const char* symbol) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, symbol));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  const ssize_t n = real(fd, buf, count);
  if (n > 0) afterWrite(fd);
  return n;
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  const ssize_t n = real(fd, buf, count, offset);
  if (n > 0) afterWrite(fd);
  return n;
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  const ssize_t n = real(fd, buf, count, offset);
  if (n > 0) afterWrite(fd);
  return n;
}

int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  const int r = real(from, to);
  if (r == 0) {
    const int savedErrno = errno;
    afterRename(to);
    errno = savedErrno;
  }
  return r;
}

}  // extern "C"
