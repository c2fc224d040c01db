// The break flag and the end signal, the data another thread or a signal handler writes.
#include "console/binding.h"

namespace tav {

std::atomic<bool>& breakFlag() {
  static std::atomic<bool> flag{false};
  return flag;
}

std::atomic<int>& endSignal() {
  static std::atomic<int> number{0};
  return number;
}

}  // namespace tav
