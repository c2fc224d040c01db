// Key codes, the keyboard queue, the key wait and the key poll.
//
// The keyboard record is a member of the console layer's record (console_state.h), made
// by the run's start with a queue as large as the typeahead setting says then.
#pragma once

#include <optional>
#include <string_view>

#include "base/value.h"

namespace tav {

// Key codes that INKEY returns. A character key gives its byte; Ctrl with a letter its
// place in the alphabet (Ctrl+A 1 ... Ctrl+Z 26).
enum KeyCode : int {
  kKeyHome = 1,
  kKeyPageDown = 3,
  kKeyRight = 4,
  kKeyUp = 5,
  kKeyEnd = 6,
  kKeyDelete = 7,
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyPageUp = 18,
  kKeyLeft = 19,
  kKeyInsert = 22,
  kKeyDown = 24,
  kKeyEsc = 27,
  kKeyF1 = 28,
  kKeyF2 = -1,  // F2..F10 are -1..-9
  kKeyF10 = -9,
  kKeyF11 = -40,
  kKeyF12 = -41,
  kKeyBreak = 256,
  kKeyShiftTab = 271,
  kKeyAltD = 288,
  kKeyAltC = 302,
  kMouseMove = 1001,
  kMouseLeftDown = 1002,
  kMouseLeftUp = 1003,
  kMouseRightDown = 1004,
  kMouseRightUp = 1005,
  kMouseLeftDouble = 1006,
  kMouseRightDouble = 1007,
  kMouseWheelForward = 1014,
  kMouseWheelBack = 1015,
  // Not a key: what a key-reader step gives, every time, once the input has ended and
  // every key it brought was read (piped input at its end). A key wait decides what it
  // means; it is never queued, and INKEY never returns it.
  kKeyInputEnded = -1000,
};

// Event classes: bits of an event mask.
enum EventClass : int {
  kEventMove = 1,
  kEventLeftDown = 2,
  kEventLeftUp = 4,
  kEventRightDown = 8,
  kEventRightUp = 16,
  kEventMiddle = 32,
  kEventWheel = 64,
  kEventKeyboard = 128,
  kEventGesture = 1024,
  kEventAllKeysAndMouse = 255,
};

// The class of a key code.
int keyClass(int code);

// Whether a key wait with this event mask asks for mouse events: the terminal reports
// the mouse only while such a wait runs, and leaves it to the user's selection otherwise.
bool keyWantsMouse(int mask);

// One step of the key reader (bindKeyRead, or a test's source): a key code, or 0 when
// nothing is waiting. Never waits.
int keyRead(int mask);

// The screen position (row, column) of the last mouse event the key reader reported.
void keyMousePos(int& row, int& col);

// The keyboard queue: as many slots as the typeahead setting said when the run's
// console record was made, holding one code fewer. keyQueueReset empties it and remakes
// it with the current setting. keyPut drops a code put into a full queue, and a mouse
// move right after another queued one; it returns whether the code was queued.
void keyQueueReset();
bool keyPut(int code);
int keyQueued();

// Marks a question for its lifetime (the alert holds one). A key wait that finds the
// input ended gives 0 inside a question, which the question takes as its first answer.
// Outside one, under an InputEndCancels mark, it makes a cancel request, as a closed
// console does; under neither it writes one line saying so to the error stream, sets
// the error level to 1 and throws RunEnd: a script whose input ended before the key
// the run needed must not take a run that did nothing for a complete one.
class KeyQuestion {
 public:
  KeyQuestion();
  ~KeyQuestion();
  KeyQuestion(const KeyQuestion&) = delete;
  KeyQuestion& operator=(const KeyQuestion&) = delete;
};

// What a key wait that found the input ended writes to the error stream outside a
// question and outside an InputEndCancels mark.
inline constexpr std::string_view kKeyNeverCame =
    "\r\nStandard input ended: the key this run waited for never came\r\n";

// Marks a key wait for its lifetime whose unanswered end of input is a cancel: a wait
// after which the run does nothing more either way (the input file was missing).
class InputEndCancels {
 public:
  InputEndCancels();
  ~InputEndCancels();
  InputEndCancels(const InputEndCancels&) = delete;
  InputEndCancels& operator=(const InputEndCancels&) = delete;
};

// Called regularly while the conversion runs: when typeahead is not 0, one key-reader
// step with mask 255, handled as INKEY's first step; never waits. A cancel request
// writes the cancel trace to the error stream and throws RunEnd. The end of the input
// means nothing here: a conversion whose keys were all given before it started goes on.
void keyPoll();

// Waits for the next key code whose class is in the mask (the event mask setting when
// none is given): without limit when seconds is 0 or less, else at most that long,
// giving 0 when it runs out. Sleeps 20 ms between polls. May throw RunEnd (cancel).
// Keys queued or read before the input ended come first; then the wait ends as
// KeyQuestion says. Mouse reporting is on for the wait's lifetime when keyWantsMouse.
int INKEY(double seconds, std::optional<int> mask = std::nullopt);

// Shows the prompt (or "Press any key to continue...") on a new line and waits for one
// key. Codes 32..255 are echoed; the result is the one-byte text of the code, byte 0
// for keys that are not echoed.
Value __WAIT(const Value& prompt = {});

}  // namespace tav
