// An output file that replaces the old one only when it is complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_io.h"
#include "base/owned_file.h"

namespace tav {

// Writes go to a new file beside the target, in its folder (so that the final rename
// stays on one volume), which takes the target's name only at commit. Until then the
// old target stays as it was, and a run ended from outside (procRemoveOnEnd) removes the
// new file. Neither file is ever reached through a symbolic link. The new file takes the
// permission bits of the target it replaces. Move-only; an output
// not committed is removed when the object goes.
class StagedOutput {
 public:
  StagedOutput() = default;
  ~StagedOutput() { discard(); }
  StagedOutput(StagedOutput&& other) noexcept;
  StagedOutput& operator=(StagedOutput&& other) noexcept;
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Creates the new file for the target. False, with the file layer's code, when the
  // target is a symbolic link (5) or the folder takes no new file; nothing is left then.
  bool open(std::string_view target);
  // Appends the bytes. False, with the code, when not all could be written.
  bool write(std::string_view bytes);
  // Makes the content durable, closes the file and gives it the target's name. False,
  // with the code, when any step failed: the new file is gone, the old target unchanged.
  bool commit();
  // Closes and removes the new file; the target is untouched. Nothing when none is open.
  void discard();

  bool isOpen() const { return file_.isOpen(); }
  const std::string& target() const { return target_; }
  // The new file's name while it is open; empty otherwise.
  const std::string& tempName() const { return temp_; }

 private:
  void closeAndRemove();
  void forgetRemoval();

  OwnedFile file_;
  std::string target_;
  std::string temp_;
  std::uint64_t written_ = 0;
  std::uint64_t reserved_ = 0;  // up to here room is set aside (see fsReserve)
  bool reserving_ = true;       // the system has set room aside each time it was asked
  int removal_ = -1;            // the slot of procRemoveOnEnd that keeps temp_
};

// Removes the new files that earlier writers of the target left behind (a run killed
// outright cannot remove its own): each of StagedOutput's names for the target, up to
// the first that does not exist, that was last changed before startedAt (seconds, see
// fsNowSeconds) and that no writer holds open any more. Links are never touched.
// Returns the names removed.
std::vector<std::string> stagedRemoveAbandoned(std::string_view target, std::int64_t startedAt);

}  // namespace tav
