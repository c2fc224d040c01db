// Test seam of the screen: refreshes caught by a test instead of the binding. Only tests
// and fuzz targets include this header; the program never does.
#pragma once

#include <functional>

#include "console/binding.h"

namespace tav {

// Where refreshes go instead of bindRefresh (an empty function restores it). Returns the
// one it replaces. The sink belongs to the screen: scrEnd() drops it with the screen.
using RefreshSink = std::function<void(const RefreshView&)>;
RefreshSink scrSetRefreshSink(RefreshSink sink);

}  // namespace tav
