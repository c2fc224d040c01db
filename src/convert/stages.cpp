// Helpers the stages share: working values bound at first assignment, and the key poll.
#include "convert/stages.h"

#include "base/memvar.h"
#include "console/keyboard.h"

namespace tav {

WorkingValue& WorkingValue::operator=(Value v) {
  if (slot_ == nullptr) {
    slot_ = &memvarSet(name_, std::move(v));
  } else {
    *slot_ = std::move(v);
  }
  return *this;
}

const Value& WorkingValue::operator*() const { return *slot_; }

Value& WorkingValue::value() { return *slot_; }

void KeyPoller::operator()() {
  // A poll is a system call; one every 64 steps still answers within milliseconds.
  constexpr unsigned kEvery = 64;
  if (count_++ % kEvery == 0) keyPoll();
}

}  // namespace tav
