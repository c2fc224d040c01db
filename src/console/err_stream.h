// The error stream: the standard error handle, kept in step with the screen.
#pragma once

#include <string_view>

namespace tav {

// Writes the bytes unchanged to the standard error stream, keeping the screen in step:
// every box over the screen is taken down (scrUncoverAll) and pending changes are
// refreshed first, the bytes go out with one write of the file layer to handle 2, then
// the screen takes what the binding reads back, or, when it reads nothing back, the
// bytes themselves by console write. An empty write does nothing.
void errStreamWrite(std::string_view bytes);

}  // namespace tav
