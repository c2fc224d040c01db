// The platform-free part of the file layer: error state, whole writes, name completion and
// fsExtOpen.
#include "base/file_io.h"

#include <algorithm>
#include <utility>

#include "base/base_state.h"
#include "base/error.h"
#include "base/file_io_state.h"
#include "base/file_io_testing.h"
#include "base/handler_flags.h"
#include "base/settings.h"

namespace tav {
namespace {

// Builds the parts of the file layer that need no system call of their own on top of fsOpen,
// fsWrite and fsFileExists. fsExtOpen completes the name, turns the EXT_ flags into an open mode,
// calls fsOpen and fills the caller's error record. The error codes live in the state this
// returns, the test switches in baseState().testing, and the marks for stopped waits and given-up
// writes in the atomics of handlerFlags.
FileLayerState& fsState() { return baseState().files; }

// The colon counts too, so "C:x.txt" has a directory part and is not searched for elsewhere.
bool isDirSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Any of these flags lets the open create the file, and keeps name completion from looking along
// the settings' search path.
constexpr std::uint16_t kExtCreating = EXT_TRUNCATE | EXT_APPEND | EXT_UNIQUE;

// The name with the default extension applied: replaced when forced, added when the
// name has none.
std::string applyDefaultExtension(std::string_view name, std::string_view defExt, bool force) {
  const std::size_t dot = fsExtensionDot(name);
  const bool hasExt = dot != std::string_view::npos;
  if (hasExt && !force) return std::string(name);
  std::string out(hasExt ? name.substr(0, dot) : name);
  // With "dat" both "a" and a forced "a.txt" become "a.dat"; ".dat" gives the same, without a
  // second dot. A forced empty extension strips the old one, leaving "a".
  if (!defExt.empty() && defExt.front() != '.') out += '.';
  out += defExt;
  return out;
}

std::string completeExtName(std::string_view name, std::optional<std::string_view> defExt,
                            std::uint16_t flags, std::optional<std::string_view> paths) {
  std::string full = defExt
                         ? applyDefaultExtension(name, *defExt, (flags & EXT_FORCE_EXTENSION) != 0)
                         : std::string(name);
  if (fsHasDirPart(full)) return full.substr(0, std::min(full.size(), kFsMaxCompletedName));
  // Each way out of this block returns, so the paths argument counts only without EXT_DEFAULTS.
  if ((flags & EXT_DEFAULTS) != 0) {
    const Settings& set = settings();
    std::string inDefault = fsJoinDir(set.defaultDirectory, full);
    if (fsFileExists(inDefault)) return inDefault;
    // A file to be created belongs in the default directory, even when one of the same name stands
    // on the search path.
    if ((flags & kExtCreating) == 0) {
      if (auto hit = fsSearchPathList(set.searchPath, full, fsFileExists)) return *hit;
    }
    // Returned although no such file exists: a creating open makes it here, and another open fails
    // with this name in the error record.
    return inDefault;
  }
  if (paths) {
    if (auto hit = fsSearchPathList(*paths, full, fsFileExists)) return *hit;
  }
  return full.substr(0, std::min(full.size(), kFsMaxCompletedName));
}

std::uint16_t deriveMode(std::uint16_t flags) {
  auto mode = static_cast<std::uint16_t>(flags & 0x00FF);
  if ((flags & kExtCreating) != 0) {
    mode |= OPEN_CREATE;
    // EXT_UNIQUE wins over EXT_TRUNCATE when both are set. EXT_APPEND alone adds just OPEN_CREATE.
    if ((flags & EXT_UNIQUE) != 0) {
      mode |= OPEN_NEW;
    } else if ((flags & EXT_TRUNCATE) != 0) {
      mode |= OPEN_TRUNCATE;
    }
  }
  return mode;
}

}  // namespace

// Both codes are set together, so the system's number never outlives the error it came with.
void fsSetError(int code, int osCode) {
  FileLayerState& s = fsState();
  s.error = code;
  s.osError = osCode;
}

bool fsTakeInjectedFailure() {
  BaseTesting& t = baseState().testing;
  if (t.failNextCall == 0) return false;
  const int code = t.failNextCall;
  // Disarmed before returning, so one armed code fails a single call.
  t.failNextCall = 0;
  fsSetError(code, code);
  return true;
}

FsOpenMode fsDecodeMode(std::uint16_t mode) {
  FsOpenMode m;
  const std::uint16_t access = mode & kAccessMask;
  // An access value that is none of the known ones falls back to reading.
  m.access = access == OPEN_WRITE || access == OPEN_READWRITE ? access : OPEN_READ;
  m.create = (mode & OPEN_CREATE) != 0;
  // OPEN_NEW has no effect without OPEN_CREATE, and where it holds, truncation is dropped, as a
  // new file has nothing to cut.
  m.mustBeNew = m.create && (mode & OPEN_NEW) != 0;
  m.truncate = !m.mustBeNew && (mode & OPEN_TRUNCATE) != 0;
  m.unshared = (mode & kShareMask) == SHARE_EXCLUSIVE;
  return m;
}

bool fsRefuseUnissued(FileHandle h) {
  if (h >= 0) return false;
  // No system call was made, so there is no native number to keep.
  fsSetError(kFsInvalidHandle, 0);
  return true;
}

void fsFailNextCall(int code) { baseState().testing.failNextCall = code; }

// Returns the former setting, so a caller can put it back.
bool fsSetCommitsSkipped(bool skipped) {
  return std::exchange(baseState().testing.commitsSkipped, skipped);
}

bool fsCommitsSkipped() { return baseState().testing.commitsSkipped; }

namespace {

// Handles above are never marked (the program holds a handful of files), so their writes
// wait their own time as before.
constexpr FileHandle kGivenUpHandles = HandlerFlags::kGivenUpHandles;

}  // namespace

// Clears the stop flag and the given-up marks, but not the error codes.
void fsResetState() {
  handlerFlags.waitsStopped.store(false);
  for (auto& word : handlerFlags.givenUp) word.store(0);
}

bool fsSetRegularFilesOnly(bool only) { return std::exchange(fsState().regularFilesOnly, only); }
bool fsRegularFilesOnly() { return fsState().regularFilesOnly; }

// One bit per handle: handle 70 is bit 6 of word 1. The atomic OR keeps marks that other threads
// set in the same word at the same time.
void fsGiveUpWrites(FileHandle h) noexcept {
  if (h >= 0 && h < kGivenUpHandles)
    handlerFlags.givenUp[h / 64].fetch_or(std::uint64_t{1} << (h % 64));
}

bool fsWritesGivenUp(FileHandle h) noexcept {
  return h >= 0 && h < kGivenUpHandles &&
         ((handlerFlags.givenUp[h / 64].load() >> (h % 64)) & 1) != 0;
}

// Marks go by number, so a handle number given out again would otherwise start as given up.
void fsForgetGivenUp(FileHandle h) noexcept {
  if (h >= 0 && h < kGivenUpHandles)
    handlerFlags.givenUp[h / 64].fetch_and(~(std::uint64_t{1} << (h % 64)));
}

// Stays set until fsResetState lowers it.
void fsStopWaits() noexcept { handlerFlags.waitsStopped.store(true); }
bool fsWaitsStopped() noexcept { return handlerFlags.waitsStopped.load(); }

int fsError() { return fsState().error; }
int fsOsError() { return fsState().osError; }

bool fsWriteAll(FileHandle h, std::string_view bytes) {
  while (!bytes.empty()) {
    // One call of the layer moves less than 4 GiB.
    const auto chunk = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 1u << 30));
    // May write less than asked; the loop goes on with the rest. Empty input makes no call and
    // succeeds.
    const std::uint32_t n = fsWrite(h, bytes.data(), chunk);
    // Without this exit a write that makes no progress would repeat for ever. If no error is
    // recorded, it is reported as a full disk.
    if (n == 0) {
      if (fsError() == kFsOk) fsSetError(kFsDiskFull, 0);
      return false;
    }
    bytes.remove_prefix(n);
  }
  return true;
}

bool fsHasDirPart(std::string_view name) {
  return std::any_of(name.begin(), name.end(), isDirSeparator);
}

std::string_view fsLastComponent(std::string_view name) {
  const auto sep = std::find_if(name.rbegin(), name.rend(), isDirSeparator);
  // For "dir/a.txt" the distance is 4, the bytes up to and including the slash. With no separator
  // it is 0 and the whole name is returned; "dir/" gives an empty part.
  return name.substr(static_cast<std::size_t>(name.rend() - sep));
}

std::size_t fsExtensionDot(std::string_view name) {
  const std::size_t base = name.size() - fsLastComponent(name).size();
  const std::size_t dot = name.rfind('.');
  // The dot must lie after the first byte of the last component: ".txt" has no extension, nor has
  // "a.b/c", whose dot is in the folder's name.
  return dot != std::string_view::npos && dot > base ? dot : std::string_view::npos;
}

bool fsHasExtension(std::string_view name) {
  return fsExtensionDot(name) != std::string_view::npos;
}

std::optional<std::string> fsSearchPathList(std::string_view list, std::string_view name,
                                            bool (*found)(std::string_view)) {
  while (!list.empty()) {
    const std::size_t semi = list.find(';');
    const std::string_view dir = list.substr(0, semi);
    // The list moves on before the empty entry is skipped; otherwise ";;" would loop for ever.
    list = semi == std::string_view::npos ? std::string_view{} : list.substr(semi + 1);
    if (dir.empty()) continue;
    std::string candidate = fsJoinDir(dir, name);
    if (found(candidate)) return candidate;
  }
  return std::nullopt;
}

std::string fsJoinDir(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // An empty directory adds no separator, so the name stays relative to the current folder.
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out += fsDirSeparator();
  out += name;
  if (out.size() > kFsMaxCompletedName) out.resize(kFsMaxCompletedName);
  return out;
}

FileHandle fsExtOpen(std::string_view name, std::optional<std::string_view> defExt,
                     std::uint16_t flags, std::optional<std::string_view> paths, ErrorRecord* err,
                     std::string* nameOut) {
  // An armed failure is meant for the open, not for the existence tests of completion.
  const int armed = std::exchange(baseState().testing.failNextCall, 0);
  const std::string full = completeExtName(name, defExt, flags, paths);
  // Armed again only now, so that fsOpen is the call that meets it.
  baseState().testing.failNextCall = armed;
  // A refusal stays 5: a folder, a missing permission or another run rewriting the file
  // are no sharing conflict, and the layer reports a real one as 32 itself.
  const FileHandle h = fsOpen(full, deriveMode(flags));
  if (err != nullptr) {
    err->fileName = full;
    // After a successful open only fileName is written; the record's other fields keep what they
    // held.
    if (h == kNoFile) {
      err->osCode = fsOsError();
      err->genCode = (flags & EXT_TRUNCATE) != 0 ? kGenCreate : kGenOpen;
      err->description = Value(errDescription(err->genCode));
    }
  }
  if (h != kNoFile && (flags & EXT_COPY_NAME) != 0 && nameOut != nullptr) *nameOut = full;
  return h;
}

}  // namespace tav
