// What kind of thing a name or an open handle reaches: a file on a disk, a folder, or a
// stream that takes bytes as they come (a terminal, a FIFO, a device), and when a file
// was last changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/file_io.h"

namespace tav {

enum class FsKind : std::uint8_t {
  kNone,         // nothing of that name (or it cannot be reached)
  kRegular,      // a file on a disk: it can be replaced, read twice, sought
  kFolder,       // a directory
  kStream,       // a character device, a FIFO or a socket: written and read in order only
  kBlockDevice,  // a disk itself
  kOther,        // anything the host has besides
};

// The kind of what the name reaches, symbolic links followed.
FsKind fsKindOf(std::string_view name);
// The kind of what an open handle (a standard stream too) is open on.
FsKind fsHandleKind(FileHandle h);
// Gives the open file `to` the permission bits of the file `from` (links followed), so
// that a file that replaces another keeps who may read and write it. True when done,
// or when `from` does not exist or the host has no such bits.
bool fsCopyPermissions(std::string_view from, FileHandle to);
// When the name's file (not followed if it is a link) was last changed, in seconds
// since 1970; nothing when it cannot be found.
std::optional<std::int64_t> fsModifiedAt(std::string_view name);
// The clock of fsModifiedAt: now, in seconds since 1970.
std::int64_t fsNowSeconds();

}  // namespace tav
