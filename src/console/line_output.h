// Line output (QOUT, QQOUT) to its targets, and the error stream.
#pragma once

#include <string_view>

namespace tav {

// Writes the bytes unchanged to the standard error stream, keeping the screen in step.
void errStreamWrite(std::string_view bytes);

}  // namespace tav
