// The base layer's record of state and its lifetime.
#include "base/base_state.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/file_io.h"

namespace tav {
namespace {

// The one pointer to the record: at namespace scope, so that no first-use guard runs on
// the way to it.
std::unique_ptr<BaseState> record;

}  // namespace

BaseState& baseState() {
  if (!record) stateMissing("base");
  return *record;
}

void baseStateStart() {
  record = std::make_unique<BaseState>();
  fsResetState();
}

void baseStateEnd() { record.reset(); }

void stateMissing(std::string_view layer) {
  // The standard C stream, not the file layer: the file layer's own record may be the
  // one missing.
  std::fprintf(stderr, "tavrin: the %.*s layer's state was used outside a run\n",
               static_cast<int>(layer.size()), layer.data());
  std::abort();
}

}  // namespace tav
