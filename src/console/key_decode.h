// Turns the bytes a terminal sends for keys and mouse events into key codes.
//
// Platform-free: the binding feeds it the bytes it read, with the time they came, and takes
// decoded keys out. An escape sequence or UTF-8 character may arrive split over several
// reads; an incomplete one waits for its rest until flush() finds it stale (a lone Esc key
// is told from the start of a sequence only by the pause after it) or finish() says no
// more bytes will come.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace tav {

// How long an incomplete sequence waits for its next byte before it is taken as typed.
constexpr std::int64_t kKeyEscWaitMs = 50;

// One decoded input event: a key code, and for mouse codes the 0-based cell of the event.
// ctrlC marks the lone byte 3, which a terminal sends for Ctrl+C (Page Down has the same
// code 3 but comes as a sequence).
struct DecodedKey {
  int code = 0;
  int row = 0;
  int col = 0;
  bool ctrlC = false;
};

class KeyDecoder {
 public:
  // Takes bytes read at nowMs (any steady millisecond clock) and decodes what is complete.
  void feed(std::string_view bytes, std::int64_t nowMs);
  // Decodes a waiting incomplete sequence as typed when no byte came for kKeyEscWaitMs.
  void flush(std::int64_t nowMs);
  // Decodes a waiting incomplete sequence as typed now: the input has ended or paused.
  void finish();

  // Whether a decoded key is waiting.
  bool ready() const { return !keys_.empty(); }
  // Whether bytes of an incomplete sequence are waiting.
  bool waiting() const { return !pending_.empty(); }
  // Takes the oldest decoded key; code 0 when none is waiting.
  DecodedKey take();

  // For keys read from a file or pipe, which a text editor cannot give an ESC byte: from
  // now on a line that reads "cancel" (any case), ended by CR, LF, CR LF or the input's
  // end, is the cancel key Alt+C, line end included. Bytes at a line's start that may
  // begin it wait like an unfinished sequence. Never for a terminal, where the letters
  // are typed keys.
  void readWrittenKeys() { writtenKeys_ = true; }

 private:
  // Decodes from the front of pending_; returns the bytes used, 0 when incomplete.
  std::size_t decodeOne(bool force);
  std::size_t decodeEscape(bool force);
  std::size_t decodeCsi(bool force);
  std::size_t decodeUtf8(bool force);
  std::size_t decodeWritten(bool force);
  void decodeAll(bool force);
  void put(int code) { keys_.push_back(DecodedKey{code, 0, 0}); }

  std::string pending_;
  std::int64_t lastByteMs_ = 0;
  bool afterCr_ = false;  // the last byte decoded was CR: a LF right after it is the same Enter
  // readWrittenKeys was called; the next byte starts a line of the input.
  bool writtenKeys_ = false;
  bool lineStart_ = true;
  std::deque<DecodedKey> keys_;
};

// The key code of Alt with a letter (either case), or 0 for any other character. Alt+C is
// 302 and Alt+D 288: each letter gives 256 plus the PC keyboard's scan code of its key.
int keyAltLetter(char ch);

}  // namespace tav
