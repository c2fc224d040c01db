// Test seam of the error stream: its bytes caught by a test instead of handle 2. Only
// tests and fuzz targets include this header; the program never does.
#pragma once

#include <functional>
#include <string_view>

namespace tav {

// Where error-stream bytes go instead of handle 2 (an empty function restores it).
// Returns the one it replaces.
using ErrStreamSink = std::function<void(std::string_view)>;
ErrStreamSink errStreamSetSink(ErrStreamSink sink);

}  // namespace tav
