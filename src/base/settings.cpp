// The settings record of the run.
#include "base/settings.h"

#include "base/base_state.h"

namespace tav {

Settings& settings() { return baseState().settings; }

}  // namespace tav
