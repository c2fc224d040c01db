// User-level file operations over the file layer, with the FERROR code.
#include "base/file_ops.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/base_state.h"
#include "base/error.h"
#include "base/file_io.h"

namespace tav {
namespace {

constexpr int kSubOpenArgument = 2021;

void setFerror(int code) { baseState().files.ferror = code; }

// The file layer's outcome becomes the FERROR code.
void takeFsError() { setFerror(fsError()); }

FileHandle toHandle(const Value& v) { return static_cast<FileHandle>(v.integer()); }

Value handleValue(FileHandle h) { return Value(static_cast<std::int64_t>(h)); }

Value openChecked(const Value& name, std::uint16_t mode, Array args) {
  if (!name.isText()) {
    setFerror(0);
    // No answer is allowed: the handler ends the run, and no handle is returned.
    ErrorRecord rec = errNew("BASE", kGenArgument, kSubOpenArgument);
    rec.operation = "FOPEN";
    rec.args = std::move(args);
    errLaunch(rec);
    return Value();
  }
  const FileHandle h = fsOpen(name.text(), mode);
  takeFsError();
  return handleValue(h);
}

Value writeChecked(const Value& handle, const Value& text, const Value* count) {
  if (!handle.isNumber() || !text.isText()) {
    setFerror(0);
    return Value(0);
  }
  const std::string& bytes = text.text();
  std::uint64_t n = bytes.size();
  // Compared as unsigned: a negative count is huge and writes the whole text.
  if (count != nullptr && count->isNumber()) {
    const auto wanted = static_cast<std::uint64_t>(count->integer());
    if (wanted < n) n = wanted;
  }
  if (n > std::numeric_limits<std::uint32_t>::max()) n = std::numeric_limits<std::uint32_t>::max();
  const std::uint32_t written =
      fsWrite(toHandle(handle), bytes.data(), static_cast<std::uint32_t>(n));
  takeFsError();
  return Value(static_cast<std::int64_t>(written));
}

}  // namespace

Value FOPEN(const Value& name) { return openChecked(name, 0, {name}); }

Value FOPEN(const Value& name, const Value& mode) {
  const auto word =
      mode.isNumber() ? static_cast<std::uint16_t>(mode.integer() & 0xFFFF) : std::uint16_t{0};
  return openChecked(name, word, {name, mode});
}

Value FCREATE(const Value& name, const Value& attr) {
  if (!name.isText()) {
    setFerror(0);
    return handleValue(kNoFile);
  }
  const auto bits = attr.isNumber() ? static_cast<std::uint32_t>(attr.integer()) : 0u;
  const FileHandle h = fsCreate(name.text(), bits);
  takeFsError();
  return handleValue(h);
}

Value FREAD(const Value& handle, Value* byRef, const Value& count) {
  if (!handle.isNumber() || byRef == nullptr || !byRef->isText() || !count.isNumber()) {
    setFerror(0);
    return Value(0);
  }
  std::string& buf = byRef->text();
  // A count up to the length plus one is accepted, as it always was, but the read takes
  // at most the length of the text: a byte read past its end would land outside the text
  // and be lost from the file. Compared as unsigned, so a negative count reads nothing.
  const auto wanted = static_cast<std::uint64_t>(count.integer());
  if (wanted > buf.size() + 1 || wanted > std::numeric_limits<std::uint32_t>::max()) {
    setFerror(0);
    return Value(0);
  }
  const auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, buf.size()));
  const std::uint32_t got = fsRead(toHandle(handle), buf.data(), take);
  takeFsError();
  return Value(static_cast<std::int64_t>(got));
}

Value FWRITE(const Value& handle, const Value& text) { return writeChecked(handle, text, nullptr); }

Value FWRITE(const Value& handle, const Value& text, const Value& count) {
  return writeChecked(handle, text, &count);
}

Value FCLOSE(const Value& handle) {
  if (!handle.isNumber()) {
    setFerror(0);
    return Value(false);
  }
  fsClose(toHandle(handle));
  takeFsError();
  return Value(fsError() == kFsOk);
}

Value FERASE(const Value& name) {
  if (!name.isText()) {
    setFerror(kFsPathNotFound);
    return Value(-1);
  }
  const bool deleted = fsDelete(name.text());
  takeFsError();
  return Value(deleted ? 0 : -1);
}

Value FERROR() { return Value(baseState().files.ferror); }

}  // namespace tav
