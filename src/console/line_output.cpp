// Line output to the screen and the alternate file.
#include "console/line_output.h"

#include <charconv>
#include <cstdint>

#include "base/call_stack.h"
#include "base/file_io.h"
#include "base/settings.h"
#include "console/alt_file.h"
#include "console/err_stream.h"
#include "console/screen.h"

namespace tav {
namespace {

// The float branch takes the shortest digits that read back as the same number, so 2.5 gives
// "2.5". For a double that is at most 24 characters, so the 32-byte buffer suffices; to_chars
// writes no terminator, and res.ptr marks the end.
std::string numberText(const Value& v) {
  if (v.isInteger()) return std::to_string(v.integer());
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v.number());
  return std::string(buf, res.ptr);
}

}  // namespace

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
  // The console setting gates only the screen and plain text; altWrite below gets the piece even
  // when it is off.
  if (settings().console) {
    scrWrite(piece);
    bindPlainText(piece);
  }
  altWrite(piece);
}

void lineOut(std::span<const Value> values, bool breakFirst) {
  if (breakFirst) lineWrite("\r\n");
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The blank depends on the position, not on the text, so an empty value still gets its
    // separator: "a", "" writes "a ".
    if (i > 0) lineWrite(" ");
    // A text is written from where it is: every piece of output passes here.
    if (values[i].isText()) {
      lineWrite(values[i].text());
    } else {
      // The temporary string lives until lineWrite returns, so the view of it stays valid.
      lineWrite(lineText(values[i]));
    }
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
  // Unlike lineOut, the values are joined first and reach the error stream in one write, without a
  // line break.
  std::string all;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) all += ' ';
    all += lineText(values[i]);
  }
  errStreamWrite(all);
}

}  // namespace tav
