// An output file that replaces the old one only when it is complete.
#include "base/staged_output.h"

#include <algorithm>
#include <utility>

#include "base/file_io_state.h"
#include "base/file_kind.h"
#include "base/process.h"

namespace tav {
namespace {

// Tries of new names when earlier ones exist (left by a run that was killed, or made by
// another run at the same moment): every one is created only if new, so none is reused.
constexpr int kNameTries = 1000;

// The new file's name: hidden where a leading point hides, and marked as temporary.
std::string outTempName(std::string_view target, int attempt) {
  const std::string_view last = fsLastComponent(target);
  std::string name(target.substr(0, target.size() - last.size()));
  name += '.';
  name += last;
  name += '.';
  name += std::to_string(attempt);
  name += ".tmp";
  return name;
}

}  // namespace

std::vector<std::string> stagedRemoveAbandoned(std::string_view target, std::int64_t startedAt) {
  std::vector<std::string> removed;
  const int code = fsError();
  const int os = fsOsError();
  for (int attempt = 1; attempt <= kNameTries; ++attempt) {
    const std::string name = outTempName(target, attempt);
    const std::optional<std::int64_t> changed = fsModifiedAt(name);
    if (!changed) break;
    // A file changed since the run began may be one another run has just made and not
    // locked yet. A writer holds its new file with an unshared lock until it is done,
    // and fsDelete removes no file that a lock holds.
    if (*changed >= startedAt || fsIsLink(name)) continue;
    if (fsDelete(name)) removed.push_back(name);
  }
  // Tidying up is not an outcome: the caller's code stays.
  fsSetError(code, os);
  return removed;
}

StagedOutput::StagedOutput(StagedOutput&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})),
      written_(other.written_),
      reserved_(other.reserved_),
      reserving_(other.reserving_),
      removal_(std::exchange(other.removal_, -1)) {}

StagedOutput& StagedOutput::operator=(StagedOutput&& other) noexcept {
  if (this != &other) {
    discard();
    file_ = std::move(other.file_);
    target_ = std::move(other.target_);
    temp_ = std::exchange(other.temp_, {});
    written_ = other.written_;
    reserved_ = other.reserved_;
    reserving_ = other.reserving_;
    removal_ = std::exchange(other.removal_, -1);
  }
  return *this;
}

bool StagedOutput::open(std::string_view target) {
  discard();
  written_ = reserved_ = 0;
  reserving_ = true;
  if (fsIsLink(target)) {
    // A link as output could aim the result at any file the user may write.
    fsSetError(kFsAccessDenied, 0);
    return false;
  }
  for (int attempt = 1; attempt <= kNameTries; ++attempt) {
    std::string name = outTempName(target, attempt);
    // Armed before the file exists and held until it does: an end that comes meanwhile
    // removes exactly the file made, never one of another run's names.
    const ProcEndingHold hold;
    removal_ = procRemoveOnEnd(name);
    if (removal_ < 0) {
      fsSetError(kFsPathNotFound, 0);
      return false;
    }
    const FileHandle h = fsCreateNew(name);
    if (h != kNoFile) {
      // The file that replaces the target keeps its permissions (one only its owner may
      // read stays so); a new target gets the usual ones less the umask.
      fsCopyPermissions(target, h);
      file_ = OwnedFile(h);
      target_ = std::string(target);
      temp_ = std::move(name);
      return true;
    }
    forgetRemoval();
    if (fsError() != kFsFileExists) return false;
  }
  return false;
}

bool StagedOutput::write(std::string_view bytes) {
  // Room is set aside ahead of the writes, as much again as is written so far (1 to 16
  // MiB): the system then need not find room a block at a time. Where it sets none aside,
  // it is not asked again.
  constexpr std::uint64_t kLeast = 1 << 20, kMost = 16 << 20;
  const std::uint64_t end = written_ + bytes.size();
  if (end > reserved_ && reserving_) {
    const std::uint64_t to = end + std::clamp(written_, kLeast, kMost);
    if (fsReserve(file_.get(), reserved_, to - reserved_)) {
      reserved_ = to;
    } else {
      reserving_ = false;
      reserved_ = 0;  // none is left aside
    }
  }
  if (!fsWriteAll(file_.get(), bytes)) {
    // The file ends wherever the failed write left it: its room is not given back by a
    // size that may be wrong.
    reserving_ = false;
    reserved_ = 0;
    return false;
  }
  written_ = end;
  return true;
}

bool StagedOutput::commit() {
  if (!isOpen()) {
    fsSetError(kFsInvalidHandle, 0);
    return false;
  }
  // The room set aside past the end is given back; should that fail, the file is whole
  // all the same.
  if (reserved_ > written_) fsTruncAt(file_.get(), written_);
  // Synced before the rename: after a crash the name holds the old content or the new,
  // never an empty file.
  fsCommit(file_.get());
  if (fsError() != kFsOk) {
    const int code = fsError();
    const int os = fsOsError();
    closeAndRemove();
    fsSetError(code, os);
    return false;
  }
  const ProcEndingHold hold;
  if (file_.close() && fsReplace(temp_, target_)) {
    forgetRemoval();
    temp_.clear();
    return true;
  }
  const int code = fsError();
  const int os = fsOsError();
  closeAndRemove();
  fsSetError(code, os);
  return false;
}

void StagedOutput::discard() {
  if (!isOpen() && temp_.empty()) return;
  const int code = fsError();
  const int os = fsOsError();
  closeAndRemove();
  // Cleaning up is not an outcome: the caller's code stays.
  fsSetError(code, os);
}

void StagedOutput::closeAndRemove() {
  const ProcEndingHold hold;
  file_.close();
  if (!temp_.empty()) fsDelete(temp_);
  forgetRemoval();
  temp_.clear();
}

void StagedOutput::forgetRemoval() {
  procForgetOnEnd(removal_);
  removal_ = -1;
}

}  // namespace tav
