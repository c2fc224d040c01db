// The file layer in memory: named files in a map, for programs that want the table
// store's behaviour without the cost of system calls (the fuzz targets, unit tests).
//
// Sections, in order: the store; names and folders; opening; transfers; positioning,
// size and commit; closing and names; the directory search; the test hooks.
//
// The rules are the POSIX backend's, so that the table store meets the same outcomes:
// the same Windows-numbered codes, and as native numbers the errno values a POSIX host
// would give. Each open takes a whole-file lock (unshared or shared) that conflicts as a
// flock does, with 32; a file without write permission (ATTR_READONLY) refuses writers
// with 5, except the handle that created it; a handle open for reading only fails
// writes with 6; a file that any handle holds cannot be deleted (32). Names are bytes,
// case matters, '/' separates folders; the current folder and the root always exist,
// other folders only once fsMakeFolder has made them. Handles 0, 1 and 2 are the
// process's own standard streams. The store is one disk of a fixed capacity (a full
// disk is 112), shared by the process's threads: like a disk, it is the process's and
// lives until fsMemoryReset empties it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/file_find.h"
#include "base/file_io.h"
#include "base/file_io_memory_testing.h"
#include "base/file_io_state.h"
#include "base/file_io_testing.h"

namespace tav {
namespace {

// ===== The store =====

// Larger than any file a test or a fuzz input makes, small enough that a run's memory
// stays bounded when an input asks for a file far past its end.
constexpr std::uint64_t kDefaultCapacity = std::uint64_t{256} << 20;
// The usual limit of open descriptors of a process.
constexpr std::size_t kMaxHandles = 1024;
constexpr FileHandle kFirstHandle = 3;

constexpr std::uint64_t kBlock = 8192;

// Blocks that files gave back, for later files to take before the allocator's: every
// input of a fuzz target makes its files and drops them, and a block fresh from the
// allocator costs far more under the address checks than the writes into it. Kept up to
// a bound, so that a file once large does not hold its memory for the rest of the run.
class MemBlocks {
 public:
  std::unique_ptr<char[]> take() {
    if (spare_.empty()) return std::make_unique_for_overwrite<char[]>(kBlock);
    std::unique_ptr<char[]> block = std::move(spare_.back());
    spare_.pop_back();
    return block;
  }

  void give(std::unique_ptr<char[]> block) {
    if (spare_.size() < kSpareMax) spare_.push_back(std::move(block));
  }

 private:
  static constexpr std::size_t kSpareMax = 64;  // 512 KiB

  std::vector<std::unique_ptr<char[]>> spare_;
};

// A file's bytes in blocks of one size, as a disk keeps them: a file grows by blocks and
// never moves what it holds, so an append costs the bytes appended and not a copy of the
// file, and every block comes from the allocator's pools rather than a mapping of its
// own. Bytes past the end read as zero once the file is extended over them.
class MemBytes {
 public:
  std::uint64_t size() const { return size_; }

  // Growth reads as zero, as a file's extension does. Only the bytes it exposes are
  // zeroed: a block is taken as it comes, since nearly every growth is a write that
  // fills what it exposes, and zeroing whole blocks cost more than the writes. Blocks
  // come from and go back to the spare ones.
  void resize(std::uint64_t size, MemBlocks& spare) {
    const auto blocks = static_cast<std::size_t>((size + kBlock - 1) / kBlock);
    while (blocks_.size() > blocks) {
      spare.give(std::move(blocks_.back()));
      blocks_.pop_back();
    }
    while (blocks_.size() < blocks) blocks_.push_back(spare.take());
    const std::uint64_t from = size_;
    size_ = size;
    if (size > from) {
      eachPiece(from, static_cast<std::size_t>(size - from),
                [](char* piece, std::size_t count) { std::memset(piece, 0, count); });
    }
  }

  // REQUIRES: offset + n <= size().
  void read(std::uint64_t offset, void* out, std::size_t n) const {
    auto* to = static_cast<char*>(out);
    eachPiece(offset, n, [&](const char* piece, std::size_t count) {
      std::memcpy(to, piece, count);
      to += count;
    });
  }

  // REQUIRES: offset + n <= size().
  void write(std::uint64_t offset, const void* in, std::size_t n) {
    const auto* from = static_cast<const char*>(in);
    eachPiece(offset, n, [&](char* piece, std::size_t count) {
      std::memcpy(piece, from, count);
      from += count;
    });
  }

 private:
  // Calls fn(start, count) for each block's part of the n bytes from offset, in order.
  template <typename Fn>
  void eachPiece(std::uint64_t offset, std::size_t n, Fn&& fn) const {
    while (n > 0) {
      const auto at = static_cast<std::size_t>(offset % kBlock);
      const std::size_t count = std::min<std::size_t>(n, kBlock - at);
      fn(blocks_[static_cast<std::size_t>(offset / kBlock)].get() + at, count);
      offset += count;
      n -= count;
    }
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::uint64_t size_ = 0;
};

struct MemFile {
  MemBytes bytes;
  bool readOnly = false;
  int sharedLocks = 0;       // handles that share the file
  bool lockedAlone = false;  // a handle holds it unshared
};

struct MemHandle {
  MemFile* file = nullptr;  // nullptr: the slot is free
  std::uint64_t position = 0;
  bool canRead = false;
  bool canWrite = false;
  bool alone = false;  // holds the unshared lock
};

// The disk: files by their normalised name (map nodes stay put, so handles point at
// them), the folders, the handle table and the bytes in use.
struct MemStore {
  MemBlocks spare;
  std::map<std::string, MemFile> files;
  std::set<std::string> folders{"", "/"};  // the current folder and the root
  std::vector<MemHandle> handles;          // handle kFirstHandle + i at index i
  std::uint64_t used = 0;                  // bytes held by all files
  std::uint64_t capacity = kDefaultCapacity;
  std::mutex lock;
};

// The disk, for the process rather than a run: a fresh start of the records (each test,
// each fuzz input) leaves the files on it, as a fresh run leaves those on a real disk.
MemStore& memStore() {
  static MemStore s;
  return s;
}

void memFail(int code, int osCode) { fsSetError(code, osCode); }
void memOk() { fsSetError(kFsOk, 0); }

// ===== Names and folders =====

// A name taken apart: its key in the store (components joined by '/', without empty and
// "." components, ".." taking the previous one off; an absolute name keeps its leading
// '/'), and whether it ended in a separator, which asks for a folder.
struct MemName {
  std::string key;
  bool folderOnly = false;
};

MemName memParseName(std::string_view name) {
  // A name in the current folder, as nearly every name is, is its own key.
  if (name.find('/') == std::string_view::npos) {
    return MemName{name == "." ? std::string() : std::string(name), false};
  }
  MemName out;
  const bool absolute = !name.empty() && name.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, slash - start);
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (part == ".." && absolute) {
      // The root's parent is the root.
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  out.folderOnly = !name.empty() && (name.back() == '/' || name.ends_with("/."));
  if (absolute) out.key += '/';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.key += '/';
    out.key += parts[i];
  }
  return out;
}

// The key of the folder that holds the entry.
std::string memParentKey(const std::string& key) {
  const std::size_t slash = key.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : key.substr(0, slash);
}

bool memIsFolder(const MemStore& s, const std::string& key) { return s.folders.count(key) != 0; }

// The errno with which a name's folders fail, 0 when the folder holding the entry
// exists. As on a POSIX host, a file used as a folder is ENOTDIR and a missing folder
// ENOENT, whichever comes first from the top.
int memCheckFolders(const MemStore& s, const std::string& key) {
  const std::string parent = memParentKey(key);
  if (memIsFolder(s, parent)) return 0;
  for (std::size_t at = key.find('/', 1); at != std::string::npos; at = key.find('/', at + 1)) {
    const std::string prefix = key.substr(0, at);
    if (s.files.count(prefix) != 0) return ENOTDIR;
    if (!memIsFolder(s, prefix)) return ENOENT;
  }
  return ENOENT;
}

// Maps a folder error of memCheckFolders to the layer's code.
void memFailFolders(int e) { memFail(e == ENOTDIR ? kFsPathNotFound : kFsNotFound, e); }

// The file of a parsed name whose folders exist and which is no folder itself, or
// nullptr with the outcome recorded (missing: 2; a name that asks for a folder: 3).
MemFile* memExistingFile(MemStore& s, const MemName& n) {
  const auto it = s.files.find(n.key);
  if (it == s.files.end()) {
    memFail(kFsNotFound, ENOENT);
    return nullptr;
  }
  if (n.folderOnly) {
    memFail(kFsPathNotFound, ENOTDIR);
    return nullptr;
  }
  return &it->second;
}

// The file of the name, or nullptr with the outcome recorded (missing: 2; a folder or a
// name that asks for one: 5 and 3; folders that fail: as memCheckFolders says).
MemFile* memFindFile(MemStore& s, std::string_view name) {
  if (name.empty()) {
    memFail(kFsNotFound, ENOENT);
    return nullptr;
  }
  const MemName n = memParseName(name);
  if (const int e = memCheckFolders(s, n.key); e != 0) {
    memFailFolders(e);
    return nullptr;
  }
  if (memIsFolder(s, n.key)) {
    memFail(kFsAccessDenied, EISDIR);
    return nullptr;
  }
  return memExistingFile(s, n);
}

// ===== Opening =====

struct MemRequest {
  bool canRead = true;
  bool canWrite = false;
  bool create = false;
  bool mustBeNew = false;
  bool truncate = false;
  bool alone = false;  // unshared
  bool readOnlyIfMade = false;
};

// A free slot of the handle table, or nullptr when the process has used up its handles.
MemHandle* memFreeSlot(MemStore& s, FileHandle& h) {
  const auto free = std::find_if(s.handles.begin(), s.handles.end(),
                                 [](const MemHandle& m) { return m.file == nullptr; });
  if (free != s.handles.end()) {
    h = kFirstHandle + static_cast<FileHandle>(free - s.handles.begin());
    return &*free;
  }
  if (s.handles.size() >= kMaxHandles) return nullptr;
  h = kFirstHandle + static_cast<FileHandle>(s.handles.size());
  return &s.handles.emplace_back();
}

// The file an open reaches: found, or made when the request may create it. Records the
// failure and returns nullptr otherwise.
MemFile* memReach(MemStore& s, std::string_view name, const MemRequest& req, bool& created) {
  created = false;
  const MemName n = memParseName(name);
  if (name.empty()) {
    memFail(kFsNotFound, ENOENT);
    return nullptr;
  }
  if (const int e = memCheckFolders(s, n.key); e != 0) {
    memFailFolders(e);
    return nullptr;
  }
  const bool exists = s.files.count(n.key) != 0 || memIsFolder(s, n.key);
  if (req.create && req.mustBeNew && exists) {
    memFail(kFsFileExists, EEXIST);
    return nullptr;
  }
  if (memIsFolder(s, n.key)) {
    memFail(kFsAccessDenied, EISDIR);
    return nullptr;
  }
  if (!exists && req.create) {
    if (n.folderOnly) {
      memFail(kFsAccessDenied, EISDIR);
      return nullptr;
    }
    created = true;
    MemFile& made = s.files[n.key];
    made.readOnly = req.readOnlyIfMade;
    return &made;
  }
  return memExistingFile(s, n);
}

// Takes the whole-file lock as flock does: unshared only when nobody holds the file.
bool memLock(MemFile& f, bool alone) {
  if (f.lockedAlone || (alone && f.sharedLocks > 0)) {
    memFail(kFsSharing, EWOULDBLOCK);
    return false;
  }
  if (alone) {
    f.lockedAlone = true;
  } else {
    ++f.sharedLocks;
  }
  return true;
}

void memUnlock(MemFile& f, bool alone) {
  if (alone) {
    f.lockedAlone = false;
  } else {
    --f.sharedLocks;
  }
}

void memResize(MemStore& s, MemFile& f, std::uint64_t size) {
  s.used = s.used - f.bytes.size() + size;
  f.bytes.resize(size, s.spare);
}

MemRequest memRequest(const FsOpenMode& m, bool readOnlyIfMade) {
  return MemRequest{
      m.access != OPEN_WRITE, m.access != OPEN_READ, m.create, m.mustBeNew, m.truncate, m.unshared,
      readOnlyIfMade};
}

FileHandle memOpen(std::string_view name, const MemRequest& req) {
  if (fsTakeInjectedFailure()) return kNoFile;
  MemStore& s = memStore();
  const std::lock_guard guard(s.lock);
  FileHandle h = kNoFile;
  MemHandle* slot = memFreeSlot(s, h);
  if (slot == nullptr) {
    memFail(kFsTooManyOpen, EMFILE);
    return kNoFile;
  }
  bool created = false;
  MemFile* f = memReach(s, name, req, created);
  if (f == nullptr) return kNoFile;
  const bool writes = req.canWrite || req.truncate;
  if (!created && writes && f->readOnly) {
    memFail(kFsAccessDenied, EACCES);
    return kNoFile;
  }
  if (!memLock(*f, req.alone)) return kNoFile;
  if (req.truncate && !created) {
    // A handle that may not write cannot empty the file.
    if (!req.canWrite) {
      memUnlock(*f, req.alone);
      memFail(kFsAccessDenied, EACCES);
      return kNoFile;
    }
    memResize(s, *f, 0);
  }
  *slot = MemHandle{f, 0, req.canRead, req.canWrite, req.alone};
  memOk();
  return h;
}

}  // namespace

FileHandle fsOpen(std::string_view name, std::uint16_t mode) {
  return memOpen(name, memRequest(fsDecodeMode(mode), false));
}

FileHandle fsCreate(std::string_view name, std::uint32_t attr) {
  const MemRequest req = memRequest(fsDecodeMode(kFsCreateMode), (attr & ATTR_READONLY) != 0);
  const FileHandle h = memOpen(name, req);
  if (h != kNoFile && req.readOnlyIfMade) {
    // An emptied file takes the read-only attribute too, as a newly made one does.
    MemStore& s = memStore();
    const std::lock_guard guard(s.lock);
    s.handles[static_cast<std::size_t>(h - kFirstHandle)].file->readOnly = true;
  }
  return h;
}

namespace {

// ===== Transfers =====

bool memIsStdStream(FileHandle h) { return h >= 0 && h < kFirstHandle; }

// The open handle, or nullptr with 6 recorded.
MemHandle* memHandle(MemStore& s, FileHandle h) {
  const auto index = static_cast<std::size_t>(h) - kFirstHandle;
  if (h < kFirstHandle || index >= s.handles.size() || s.handles[index].file == nullptr) {
    memFail(kFsInvalidHandle, EBADF);
    return nullptr;
  }
  return &s.handles[index];
}

// Runs fn(store, handle) on the open handle under the store's lock; fails with 6 and
// returns failed when the handle is not open, and without reaching the store when a
// failure is armed.
template <typename Result, typename Fn>
Result memOnHandle(FileHandle h, Result failed, Fn fn) {
  if (fsTakeInjectedFailure()) return failed;
  MemStore& s = memStore();
  const std::lock_guard guard(s.lock);
  MemHandle* m = memHandle(s, h);
  return m == nullptr ? failed : fn(s, *m);
}

std::uint32_t memStdRead(FileHandle h, void* buf, std::uint32_t count) {
  if (h != 0) {
    memFail(kFsInvalidHandle, EBADF);
    return 0;
  }
  const std::size_t n = std::fread(buf, 1, count, stdin);
  memOk();
  return static_cast<std::uint32_t>(n);
}

std::uint32_t memStdWrite(FileHandle h, const void* buf, std::uint32_t count) {
  std::FILE* stream = h == 1 ? stdout : h == 2 ? stderr : nullptr;
  if (stream == nullptr) {
    memFail(kFsInvalidHandle, EBADF);
    return 0;
  }
  const std::size_t n = std::fwrite(buf, 1, count, stream);
  std::fflush(stream);
  if (n < count) {
    memFail(kFsAccessDenied, EIO);
  } else {
    memOk();
  }
  return static_cast<std::uint32_t>(n);
}

std::uint32_t memReadAt(MemHandle& m, void* buf, std::uint32_t count, std::uint64_t offset) {
  if (!m.canRead) {
    memFail(kFsInvalidHandle, EBADF);
    return 0;
  }
  const MemBytes& bytes = m.file->bytes;
  if (offset >= bytes.size()) {
    memOk();
    return 0;
  }
  const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, bytes.size() - offset));
  bytes.read(offset, buf, n);
  memOk();
  return n;
}

// Writes what the disk can hold: a write that does not fit is cut short with 112, as a
// full device cuts it, and the bytes before the cut stay written.
std::uint32_t memWriteAt(MemStore& s, MemHandle& m, const void* buf, std::uint32_t count,
                         std::uint64_t offset) {
  if (!m.canWrite) {
    memFail(kFsInvalidHandle, EBADF);
    return 0;
  }
  MemFile& f = *m.file;
  const std::uint64_t room = s.capacity - std::min(s.capacity, s.used);
  const std::uint64_t limit = f.bytes.size() + room;  // the file's end when the disk is full
  const std::uint32_t fits =
      offset >= limit ? 0
                      : static_cast<std::uint32_t>(std::min<std::uint64_t>(count, limit - offset));
  if (fits > 0) {
    if (offset + fits > f.bytes.size()) memResize(s, f, offset + fits);
    f.bytes.write(offset, buf, fits);
  }
  if (fits < count) {
    memFail(kFsDiskFull, ENOSPC);
  } else {
    memOk();
  }
  return fits;
}

// Cuts or extends the file; an extension the disk cannot hold fails with 112.
bool memSetSize(MemStore& s, MemHandle& m, std::uint64_t size) {
  if (!m.canWrite) {
    memFail(EINVAL, EINVAL);
    return false;
  }
  const std::uint64_t grow = size > m.file->bytes.size() ? size - m.file->bytes.size() : 0;
  if (grow > s.capacity - std::min(s.capacity, s.used)) {
    memFail(kFsDiskFull, ENOSPC);
    return false;
  }
  memResize(s, *m.file, size);
  memOk();
  return true;
}

}  // namespace

std::uint32_t fsRead(FileHandle h, void* buf, std::uint32_t count) {
  if (memIsStdStream(h)) return fsTakeInjectedFailure() ? 0 : memStdRead(h, buf, count);
  return memOnHandle(h, std::uint32_t{0}, [&](MemStore&, MemHandle& m) {
    const std::uint32_t n = memReadAt(m, buf, count, m.position);
    m.position += n;
    return n;
  });
}

std::uint32_t fsWrite(FileHandle h, const void* buf, std::uint32_t count) {
  if (memIsStdStream(h)) return fsTakeInjectedFailure() ? 0 : memStdWrite(h, buf, count);
  return memOnHandle(h, std::uint32_t{0}, [&](MemStore& s, MemHandle& m) {
    if (count == 0) {
      // A write of nothing sets the end of the file at the current position.
      memSetSize(s, m, m.position);
      return std::uint32_t{0};
    }
    const std::uint32_t n = memWriteAt(s, m, buf, count, m.position);
    m.position += n;
    return n;
  });
}

std::uint32_t fsReadAt(FileHandle h, void* buf, std::uint32_t count, std::uint64_t offset) {
  return memOnHandle(h, std::uint32_t{0},
                     [&](MemStore&, MemHandle& m) { return memReadAt(m, buf, count, offset); });
}

std::uint32_t fsWriteAt(FileHandle h, const void* buf, std::uint32_t count, std::uint64_t offset) {
  return memOnHandle(h, std::uint32_t{0}, [&](MemStore& s, MemHandle& m) {
    return memWriteAt(s, m, buf, count, offset);
  });
}

// ===== Positioning, size and commit =====

bool fsTruncAt(FileHandle h, std::uint64_t offset) {
  return memOnHandle(h, false, [&](MemStore& s, MemHandle& m) { return memSetSize(s, m, offset); });
}

bool fsReserve(FileHandle, std::uint64_t, std::uint64_t) { return false; }

void fsCommit(FileHandle h) {
  // Memory is as durable as it gets; only the handle is checked.
  memOnHandle(h, false, [](MemStore&, MemHandle&) {
    memOk();
    return true;
  });
}

std::uint64_t fsSeek(FileHandle h, std::int64_t offset, int origin) {
  if (memIsStdStream(h)) {
    if (!fsTakeInjectedFailure()) memFail(ESPIPE, ESPIPE);
    return 0;
  }
  return memOnHandle(h, std::uint64_t{0}, [&](MemStore&, MemHandle& m) -> std::uint64_t {
    if (origin == kSeekStart && offset < 0) {
      // The position stays where it was; report it, with the seek error.
      memFail(kFsSeekError, EINVAL);
      return m.position;
    }
    const std::uint64_t base = origin == kSeekCurrent ? m.position
                               : origin == kSeekEnd   ? m.file->bytes.size()
                                                      : 0;
    if (offset < 0 && static_cast<std::uint64_t>(-(offset + 1)) + 1 > base) {
      memFail(EINVAL, EINVAL);
      return 0;
    }
    m.position = base + static_cast<std::uint64_t>(offset);
    memOk();
    return m.position;
  });
}

// ===== Closing and names =====

void fsClose(FileHandle h) {
  if (fsRefuseUnissued(h)) return;
  // Even an injected failure releases the handle, as a failing close does on a host.
  const bool injected = fsTakeInjectedFailure();
  if (memIsStdStream(h)) {
    if (!injected) memOk();
    return;
  }
  MemStore& s = memStore();
  const std::lock_guard guard(s.lock);
  MemHandle* m = memHandle(s, h);
  if (m == nullptr) return;
  memUnlock(*m->file, m->alone);
  *m = MemHandle{};
  if (!injected) memOk();
}

bool fsDelete(std::string_view name) {
  if (fsTakeInjectedFailure()) return false;
  MemStore& s = memStore();
  const std::lock_guard guard(s.lock);
  MemFile* f = memFindFile(s, name);
  if (f == nullptr) return false;
  // No open allows deletion: any handle on the file refuses it.
  if (f->lockedAlone || f->sharedLocks > 0) {
    memFail(kFsSharing, EWOULDBLOCK);
    return false;
  }
  memResize(s, *f, 0);
  s.files.erase(memParseName(name).key);
  memOk();
  return true;
}

bool fsFileExists(std::string_view name) {
  if (fsTakeInjectedFailure()) return false;
  MemStore& s = memStore();
  const std::lock_guard guard(s.lock);
  const MemName n = memParseName(name);
  if (!name.empty() && memIsFolder(s, n.key) && memCheckFolders(s, n.key) == 0) {
    memOk();  // a folder is there, but it is no file
    return false;
  }
  if (memFindFile(s, name) == nullptr) return false;
  memOk();
  return true;
}

char fsDirSeparator() { return '/'; }

// ===== The directory search =====

bool fsFindFile(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view pattern = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (pattern.empty()) return false;
  MemStore& s = memStore();
  const std::lock_guard guard(s.lock);
  const std::string folder =
      slash == std::string_view::npos ? "" : memParseName(name.substr(0, slash + 1)).key;
  if (!memIsFolder(s, folder)) return false;
  for (const auto& [key, file] : s.files) {
    if (memParentKey(key) != folder) continue;
    const std::size_t last = key.rfind('/');
    if (fsWildMatch(pattern, last == std::string::npos ? key : key.substr(last + 1))) return true;
  }
  return false;
}

// ===== The test hooks =====

bool fsMakeFolder(std::string_view name) {
  MemStore& s = memStore();
  const std::lock_guard guard(s.lock);
  const std::string key = memParseName(name).key;
  for (std::size_t at = key.find('/', 1);; at = key.find('/', at + 1)) {
    const std::string prefix = key.substr(0, at);
    if (s.files.count(prefix) != 0) return false;
    s.folders.insert(prefix);
    if (at == std::string::npos) return true;
  }
}

void fsMemoryReset() {
  MemStore& s = memStore();
  const std::lock_guard guard(s.lock);
  for (auto& [key, file] : s.files) file.bytes.resize(0, s.spare);
  s.files.clear();
  s.folders = {"", "/"};
  s.handles.clear();
  s.used = 0;
  s.capacity = kDefaultCapacity;
}

std::uint64_t fsMemorySetCapacity(std::uint64_t bytes) {
  MemStore& s = memStore();
  const std::lock_guard guard(s.lock);
  return std::exchange(s.capacity, bytes);
}

}  // namespace tav
