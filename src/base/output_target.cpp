// Where an output goes: standard output, a stream written in place, or a staged file.
#include "base/output_target.h"

#include "base/file_io_state.h"
#include "base/file_kind.h"

namespace tav {

constexpr FileHandle kStdoutHandle = 1;

OutputKind outputKindOf(std::string_view name) {
  if (name == kStandardOutputName) return OutputKind::kStandardOutput;
  switch (fsKindOf(name)) {
    case FsKind::kNone:
    case FsKind::kRegular:
      return OutputKind::kFile;
    case FsKind::kStream:
      return OutputKind::kStream;
    case FsKind::kFolder:
    case FsKind::kBlockDevice:
    case FsKind::kOther:
      break;
  }
  return OutputKind::kRefused;
}

std::string_view outputRefusal(std::string_view name) {
  switch (fsKindOf(name)) {
    case FsKind::kFolder:
      return "is a folder";
    case FsKind::kBlockDevice:
      return "is a block device";
    case FsKind::kOther:
      return "is neither a file nor a stream";
    default:
      return "";
  }
}

bool OutputTarget::open(std::string_view name) {
  kind_ = outputKindOf(name);
  switch (kind_) {
    case OutputKind::kStandardOutput:
      return true;
    case OutputKind::kFile:
      return file_.open(name);
    case OutputKind::kStream:
      break;
    case OutputKind::kRefused:
      fsSetError(kFsAccessDenied, 0);
      return false;
  }
  // Never created and never emptied: a device or a FIFO takes the bytes as they come.
  // The open does not wait: a FIFO that no process reads fails at once.
  stream_ = OwnedFile(fsOpen(name, OPEN_WRITE | SHARE_DENYNONE));
  if (!stream_.isOpen()) return false;
  if (fsHandleKind(stream_.get()) != FsKind::kStream) {
    // A file put under the name since it was looked at would be written over in place.
    stream_.close();
    fsSetError(kFsAccessDenied, 0);
    return false;
  }
  return true;
}

bool OutputTarget::write(std::string_view bytes) {
  switch (kind_) {
    case OutputKind::kStandardOutput:
      return fsWriteAll(kStdoutHandle, bytes);
    case OutputKind::kFile:
      return file_.write(bytes);
    case OutputKind::kStream:
      return fsWriteAll(stream_.get(), bytes);
    case OutputKind::kRefused:
      break;
  }
  fsSetError(kFsInvalidHandle, 0);
  return false;
}

bool OutputTarget::commit() {
  switch (kind_) {
    case OutputKind::kStandardOutput:
      return true;
    case OutputKind::kFile:
      return file_.commit();
    case OutputKind::kStream:
      return stream_.close();
    case OutputKind::kRefused:
      break;
  }
  fsSetError(kFsInvalidHandle, 0);
  return false;
}

}  // namespace tav
