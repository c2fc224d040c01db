// The keyboard queue, the key wait, the key poll and the cancel request.
#include "console/keyboard.h"
#include "console/keyboard_testing.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/call_stack.h"
#include "base/error.h"
#include "base/settings.h"
#include "console/binding.h"
#include "console/console_state.h"
#include "console/err_stream.h"
#include "console/line_output.h"

namespace tav {
namespace {

constexpr auto kPollPause = std::chrono::milliseconds(20);

Keyboard& kbd() { return consoleState().keyboard; }

// An empty queue of as many slots as the typeahead setting says now.
void emptyQueue(Keyboard& k) {
  const int slots = settings().typeahead;
  k.ring.assign(slots > 0 ? static_cast<std::size_t>(slots) : 0, 0);
  k.head = k.tail = 0;
  k.lastPut = 0;
}

bool empty(const Keyboard& k) { return k.head == k.tail; }

int take(Keyboard& k) {
  const int code = k.ring[k.head];
  k.head = (k.head + 1) % k.ring.size();
  return code;
}

[[noreturn]] void cancelRequest() {
  errStreamWrite("\r\nCancelled at: " + callTrace(0, {"", true, true, "\r\n"}));
  throw RunEnd{};
}

// Ctrl+Break and Alt+C end the run while the cancel setting is on; otherwise they are
// keys like any other.
bool isCancelKey(int code) { return (code == kKeyBreak || code == kKeyAltC) && settings().cancel; }

// INKEY's first step: what one key-reader step gave goes into the queue, except the
// cancel keys.
void handleRead(int code) {
  if (code == 0 || code == kKeyInputEnded) return;
  if (isCancelKey(code)) cancelRequest();
  keyPut(code);
}

// One key wait in progress, with mouse reporting as it wants it; when it ends, the
// reporting is put back as it was.
class WaitInProgress {
 public:
  explicit WaitInProgress(bool mouse) : before_(kbd().mouseOn) {
    ++kbd().waits;
    setMouse(mouse);
  }
  ~WaitInProgress() {
    --kbd().waits;
    setMouse(before_);
  }
  WaitInProgress(const WaitInProgress&) = delete;
  WaitInProgress& operator=(const WaitInProgress&) = delete;

 private:
  static void setMouse(bool on) {
    Keyboard& k = kbd();
    if (k.mouseOn == on) return;
    k.mouseOn = on;
    bindMouseReporting(on);
  }
  bool before_;
};

// The input has ended and no key is left: nothing can answer this wait. A question
// takes its first answer; a wait marked so is cancelled; any other wait ends the run
// as a failure, since the run it guards has not done its work.
int inputEndedAnswer() {
  const Keyboard& k = kbd();
  if (k.questions > 0) return 0;
  if (k.endCancels > 0) cancelRequest();
  errStreamWrite(kKeyNeverCame);
  ERRORLEVEL(1);
  throw RunEnd{};
}

}  // namespace

int keyClass(int code) {
  switch (code) {
    case 1001:
    case 1011:
    case 1012:
    case 1013:
    case 1016:
      return kEventMove;
    case 1002:
    case 1006:
      return kEventLeftDown;
    case 1003:
      return kEventLeftUp;
    case 1004:
    case 1007:
      return kEventRightDown;
    case 1005:
      return kEventRightUp;
    case 1008:
    case 1009:
    case 1010:
      return kEventMiddle;
    case 1014:
    case 1015:
      return kEventWheel;
    default:
      break;
  }
  if (code >= 1101 && code <= 1106) return kEventGesture;
  return kEventKeyboard;
}

bool keyWantsMouse(int mask) { return (mask & kEventAllKeysAndMouse & ~kEventKeyboard) != 0; }

int keyRead(int mask) {
  const KeySource& source = consoleState().testing.keySource;
  return source ? source(mask) : bindKeyRead(mask);
}

KeySource keySetSource(KeySource source) {
  return std::exchange(consoleState().testing.keySource, std::move(source));
}

void keyMousePos(int& row, int& col) {
  if (const MouseSource& source = consoleState().testing.mouseSource) {
    source(row, col);
  } else {
    bindMousePos(row, col);
  }
}

MouseSource keySetMouseSource(MouseSource source) {
  return std::exchange(consoleState().testing.mouseSource, std::move(source));
}

Keyboard::Keyboard() { emptyQueue(*this); }

void keyQueueReset() { emptyQueue(kbd()); }

bool keyPut(int code) {
  Keyboard& k = kbd();
  if (k.ring.empty()) return false;
  if (code == kMouseMove && k.lastPut == kMouseMove && !empty(k)) return false;
  const std::size_t next = (k.tail + 1) % k.ring.size();
  if (next == k.head) return false;
  k.ring[k.tail] = code;
  k.tail = next;
  k.lastPut = code;
  return true;
}

int keyQueued() {
  const Keyboard& k = kbd();
  if (k.ring.empty()) return 0;
  return static_cast<int>((k.tail + k.ring.size() - k.head) % k.ring.size());
}

KeyQuestion::KeyQuestion() { ++kbd().questions; }
KeyQuestion::~KeyQuestion() { --kbd().questions; }

InputEndCancels::InputEndCancels() { ++kbd().endCancels; }

InputEndCancels::~InputEndCancels() { --kbd().endCancels; }

bool keyWaiting() { return kbd().waits > 0; }

void keyPoll() {
  if (settings().typeahead == 0) return;
  handleRead(keyRead(kEventAllKeysAndMouse));
}

int INKEY(double seconds, std::optional<int> mask) {
  CallFrame frame("INKEY");
  const int allowed = mask.value_or(settings().eventMask);
  const WaitInProgress waiting(keyWantsMouse(allowed));
  using Clock = std::chrono::steady_clock;
  const bool limited = seconds > 0;
  const Clock::time_point end =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(limited ? seconds : 0.0));
  for (;;) {
    const int code = keyRead(kEventAllKeysAndMouse);
    const bool ended = code == kKeyInputEnded;
    Keyboard& k = kbd();
    if (k.ring.empty()) {
      // Without a queue (typeahead 0) a key is taken as it comes.
      if (isCancelKey(code)) cancelRequest();
      if (code != 0 && !ended && (keyClass(code) & allowed) != 0) return code;
    } else {
      handleRead(code);
      // Codes of classes outside the mask are dropped on the way to the next one.
      while (!empty(k)) {
        const int oldest = take(k);
        if ((keyClass(oldest) & allowed) != 0) return oldest;
      }
    }
    // Asked again, the binding would say the same: every later wait ends here too.
    if (ended) return inputEndedAnswer();
    if (limited && Clock::now() >= end) return 0;
    std::this_thread::sleep_for(kPollPause);
  }
}

Value __WAIT(const Value& prompt) {
  CallFrame frame("__WAIT");
  if (prompt.isNil()) {
    QOUT("Press any key to continue...");
  } else {
    QOUT(prompt);
  }
  // No key handlers are ever registered, so the first key ends the wait.
  int code = INKEY(0);
  if (code >= 32 && code <= 255) {
    QQOUT(std::string(1, static_cast<char>(code)));
  } else {
    code = 0;
  }
  return Value(std::string(1, static_cast<char>(code)));
}

}  // namespace tav
