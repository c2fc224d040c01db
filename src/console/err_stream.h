// The error stream: the standard error handle, kept in step with the screen.
#pragma once

#include <functional>
#include <string_view>

namespace tav {

// Writes the bytes unchanged to the standard error stream, keeping the screen in step:
// pending changes are refreshed first, the bytes go out with one write of the file
// layer to handle 2, then the screen takes what the binding reads back, or, when it
// reads nothing back, the bytes themselves by console write. An empty write does nothing.
void errStreamWrite(std::string_view bytes);

// Test seam: where error-stream bytes go instead of handle 2 (an empty function
// restores it). Returns the one it replaces.
using ErrStreamSink = std::function<void(std::string_view)>;
ErrStreamSink errStreamSetSink(ErrStreamSink sink);

}  // namespace tav
