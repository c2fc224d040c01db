// Fuzz target: the terminal key decoder, fed arbitrary bytes in chunks of any size at any
// pace. The input's first bytes choose the chunking; the rest are the terminal's bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/key_decode.h"
#include "console/keyboard.h"
#include "fuzz/harness.h"

namespace tav::fuzz {
namespace {

// Every decoded key is a code the key reader can hand on; a mouse event names a cell.
void takeAll(KeyDecoder& decoder) {
  while (decoder.ready()) {
    const DecodedKey key = decoder.take();
    if (key.code == 0) finding("a decoded key of code 0");
    if (key.row < 0 || key.col < 0) {
      finding("a mouse event at row " + std::to_string(key.row) + ", column " +
              std::to_string(key.col));
    }
  }
}

// Feeds chunks of up to 24 bytes, each after a pause of up to twice the Esc wait,
// flushing after some of them, then ends the input.
void decodeKeys(FuzzedDataProvider& input) {
  KeyDecoder decoder;
  std::int64_t now = 0;
  while (input.remaining_bytes() > 0) {
    const auto chunk = input.ConsumeIntegralInRange<std::size_t>(0, 24);
    now += input.ConsumeIntegralInRange<std::int64_t>(0, 2 * kKeyEscWaitMs);
    decoder.feed(input.ConsumeBytesAsString(chunk), now);
    if (input.ConsumeBool()) decoder.flush(now);
    takeAll(decoder);
  }
  decoder.finish();
  if (decoder.waiting()) finding("bytes still wait after the input ended");
  takeAll(decoder);
}

}  // namespace
}  // namespace tav::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  tav::fuzz::decodeKeys(input);
  return 0;
}
