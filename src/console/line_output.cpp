// Line output to the screen and the alternate file, and the error stream kept in step.
#include "console/line_output.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/call_stack.h"
#include "base/file_io.h"
#include "base/settings.h"
#include "console/alt_file.h"
#include "console/binding.h"
#include "console/screen.h"

namespace tav {
namespace {

constexpr FileHandle kStdErr = 2;

struct ErrStream {
  ErrStreamSink sink;  // tests only
};

ErrStream& errStream() {
  static ErrStream s;
  return s;
}

std::string numberText(const Value& v) {
  if (v.isInteger()) return std::to_string(v.integer());
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v.number());
  return std::string(buf, res.ptr);
}

}  // namespace

void errStreamWrite(std::string_view bytes) {
  if (bytes.empty()) return;
  scrRefresh();
  if (ErrStream& s = errStream(); s.sink) {
    s.sink(bytes);
  } else {
    fsWrite(kStdErr, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  // Where the console cannot be read back, the screen follows the bytes itself, so
  // that the cursor continues after what the stream put on the terminal.
  ScreenImage image;
  if (bindReadBack(bytes, image)) {
    scrLoad(image);
  } else {
    scrWrite(bytes);
  }
}

ErrStreamSink errStreamSetSink(ErrStreamSink sink) {
  return std::exchange(errStream().sink, std::move(sink));
}

std::string lineText(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::kText:
      return value.text();
    case Value::Kind::kInteger:
    case Value::Kind::kFloat:
      return numberText(value);
    case Value::Kind::kLogical:
      return value.logical() ? ".T." : ".F.";
    case Value::Kind::kArray:
      return "{...}";
    case Value::Kind::kNil:
      break;
  }
  return "NIL";
}

void lineWrite(std::string_view piece) {
  if (piece.empty()) return;
  if (settings().console) scrWrite(piece);
  altWrite(piece);
}

void lineOut(std::span<const Value> values, bool breakFirst) {
  if (breakFirst) lineWrite("\r\n");
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) lineWrite(" ");
    lineWrite(lineText(values[i]));
  }
}

void lineQout(std::span<const Value> values) {
  CallFrame frame("QOUT");
  lineOut(values, true);
}

void lineQqout(std::span<const Value> values) {
  CallFrame frame("QQOUT");
  lineOut(values, false);
}

void lineOuterr(std::span<const Value> values) {
  CallFrame frame("OUTERR");
  std::string all;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) all += ' ';
    all += lineText(values[i]);
  }
  errStreamWrite(all);
}

}  // namespace tav
