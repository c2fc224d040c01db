// The owner of one open file handle: the file is closed when its owner goes.
#pragma once

#include <utility>

#include "base/file_io.h"

namespace tav {

// Holds a handle from fsOpen, fsCreate, fsCreateNew or fsExtOpen and closes it in its
// destructor. That close ignores a failure: it runs where nothing is left to tell (an
// unwind, a failed step, an owner dropped at the end), and the file layer never retries
// a close. A holder whose last writes must be known to have reached the file calls
// close() first, which reports. Move-only; moving into an owner closes what it held.
class OwnedFile {
 public:
  OwnedFile() = default;
  explicit OwnedFile(FileHandle h) : h_(h) {}
  ~OwnedFile() { drop(); }
  OwnedFile(OwnedFile&& other) noexcept : h_(other.release()) {}
  OwnedFile& operator=(OwnedFile&& other) noexcept {
    if (this != &other) {
      drop();
      h_ = other.release();
    }
    return *this;
  }
  OwnedFile(const OwnedFile&) = delete;
  OwnedFile& operator=(const OwnedFile&) = delete;

  // The handle, kNoFile when none is held; the owner keeps it.
  FileHandle get() const { return h_; }
  bool isOpen() const { return h_ != kNoFile; }
  // Gives the handle up without closing it; the owner then holds none.
  FileHandle release() { return std::exchange(h_, kNoFile); }
  // Closes the file now. True when it closed, or when none was held (the file layer's
  // code is then left as it was); false, with the code, when the close failed. Either
  // way the owner holds no handle afterwards.
  bool close() {
    if (h_ == kNoFile) return true;
    fsClose(release());
    return fsError() == kFsOk;
  }

 private:
  void drop() {
    if (h_ != kNoFile) fsClose(release());
  }

  FileHandle h_ = kNoFile;
};

}  // namespace tav
