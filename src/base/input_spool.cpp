// Stream inputs read once and kept for every later reading.
#include "base/input_spool.h"

namespace tav {
namespace {

constexpr std::uint32_t kSpoolChunk = 1u << 16;

}  // namespace

const std::string* InputSpool::find(std::string_view name) const {
  for (const auto& k : kept_) {
    if (k->name == name) return &k->bytes;
  }
  return nullptr;
}

const std::string* InputSpool::take(std::string_view name, FileHandle h) {
  auto kept = std::make_unique<Kept>();
  kept->name = std::string(name);
  for (;;) {
    const std::size_t at = kept->bytes.size();
    kept->bytes.resize(at + kSpoolChunk);
    const std::uint32_t n = fsRead(h, kept->bytes.data() + at, kSpoolChunk);
    // Cuts the text back to what was read. A short read is not taken as the end, since a pipe may
    // deliver less than a chunk; only 0 bytes stop the loop.
    kept->bytes.resize(at + n);
    if (n == 0) break;
  }
  // A failed read stops the loop too; the partial bytes are then dropped.
  if (fsError() != kFsOk) return nullptr;
  kept_.push_back(std::move(kept));
  return &kept_.back()->bytes;
}

}  // namespace tav
