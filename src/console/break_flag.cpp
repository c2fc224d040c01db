// The break flag, the one datum another thread (a signal or console control handler) writes.
#include "console/binding.h"

namespace tav {

std::atomic<bool>& breakFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace tav
