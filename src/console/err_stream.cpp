// The error stream: bytes to the standard error handle, with the screen kept in step.
#include "console/err_stream.h"
#include "console/err_stream_testing.h"

#include <cstdint>
#include <utility>

#include "base/file_io.h"
#include "console/binding.h"
#include "console/console_state.h"
#include "console/screen.h"

namespace tav {
namespace {

constexpr FileHandle kStdErr = 2;

ErrStreamSink& sink() { return consoleState().testing.errSink; }

}  // namespace

void errStreamWrite(std::string_view bytes) {
  if (bytes.empty()) return;
  // A box over the screen (an alert the cancel request came from) goes first: it would
  // put back what it covered over the text when it is left.
  scrUncoverAll();
  scrRefresh();
  if (const ErrStreamSink& s = sink()) {
    s(bytes);
  } else {
    fsWrite(kStdErr, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  // Where the console cannot be read back, the screen follows the bytes itself, so
  // that the cursor continues after what the stream put on the terminal.
  ScreenImage image;
  if (bindReadBack(bytes, image)) {
    scrLoad(image);
  } else {
    scrWrite(bytes);
  }
}

ErrStreamSink errStreamSetSink(ErrStreamSink replacement) {
  return std::exchange(sink(), std::move(replacement));
}

}  // namespace tav
