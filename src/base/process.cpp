// Process helpers that every system shares: the settled outcome the end handlers read.
#include "base/process.h"
#include "base/handler_flags.h"

namespace tav {

void procSettleExit(int code) noexcept { handlerFlags.settledExit.store(code); }

}  // namespace tav
