// The one definition of the values handlers touch.
#include "base/handler_flags.h"

namespace tav {

// Constant-initialised: it exists before any code of the process runs.
constinit HandlerFlags handlerFlags;

}  // namespace tav
