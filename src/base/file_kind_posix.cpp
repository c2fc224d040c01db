// The kinds of files on POSIX: stat and fstat, links followed unless said otherwise.
#include <sys/stat.h>
#include <time.h>

#include <string>

#include "base/file_kind.h"

namespace tav {
namespace {

FsKind posixKindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FsKind::kRegular;
  if (S_ISDIR(mode)) return FsKind::kFolder;
  if (S_ISCHR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode)) return FsKind::kStream;
  if (S_ISBLK(mode)) return FsKind::kBlockDevice;
  return FsKind::kOther;
}

}  // namespace

FsKind fsKindOf(std::string_view name) {
  struct stat st {};
  // The name is copied into a string because stat needs a terminating NUL, which a string_view
  // need not have.
  if (::stat(std::string(name).c_str(), &st) != 0) return FsKind::kNone;
  return posixKindOfMode(st.st_mode);
}

FsKind fsHandleKind(FileHandle h) {
  struct stat st {};
  if (::fstat(h, &st) != 0) return FsKind::kNone;
  return posixKindOfMode(st.st_mode);
}

bool fsCopyPermissions(std::string_view from, FileHandle to) {
  struct stat st {};
  // A source that is no regular file, or that stat fails on, also counts as done: there are no
  // bits to carry over, and `to` keeps its own.
  if (::stat(std::string(from).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes
  // 0644.
  return ::fchmod(to, st.st_mode & 07777) == 0;
}

std::optional<std::int64_t> fsModifiedAt(std::string_view name) {
  struct stat st {};
  // lstat finds a link whose target is gone, where fsKindOf reports kNone.
  if (::lstat(std::string(name).c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::int64_t>(st.st_mtime);
}

std::int64_t fsNowSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec);
}

}  // namespace tav
