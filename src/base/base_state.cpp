// The base layer's record of state and its lifetime.
#include "base/base_state.h"

#include <cstdio>
#include <cstdlib>

#include "base/file_io.h"
#include "base/process.h"

namespace tav {

constinit LayerRecord<BaseState> baseRecord("base");

void baseStateStart() {
  baseRecord.make();
  fsResetState();
  procSettleExit(-1);
}

void baseStateEnd() { baseRecord.drop(); }

void stateMissing(std::string_view layer) {
  // The standard C stream, not the file layer: the file layer's own record may be the
  // one missing.
  std::fprintf(stderr, "tavrin: the %.*s layer's state was used outside a run\n",
               static_cast<int>(layer.size()), layer.data());
  std::abort();
}

}  // namespace tav
