// Line output (QOUT, QQOUT) to its targets, and OUTERR to the error stream.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/value.h"

namespace tav {

// The text that line output writes for a value: a text as it is, a number in decimal,
// a logical as ".T." or ".F.", nothing as "NIL", an array as "{...}".
std::string lineText(const Value& value);

// One piece of line output to every active target, in order: the screen when the
// console setting is on (and, where the binding draws no screen, standard output as
// plain text: bindPlainText), then the alternate file. An empty piece writes nothing.
void lineWrite(std::string_view piece);

// The values' texts, one blank between two values, each text and each blank a piece of
// its own; with breakFirst, the line break CR LF before them.
void lineOut(std::span<const Value> values, bool breakFirst);
// The operations behind QOUT, QQOUT and OUTERR, each a call level of its own.
void lineQout(std::span<const Value> values);
void lineQqout(std::span<const Value> values);
void lineOuterr(std::span<const Value> values);

// QOUT(a, b, ...): CR LF, then the values with one blank between them.
template <typename... T>
void QOUT(T&&... values);
// QQOUT(a, b, ...): the values with one blank between them, no line break.
template <typename... T>
void QQOUT(T&&... values);
// OUTERR(a, b, ...): the values to the error stream, one blank between them.
template <typename... T>
void OUTERR(T&&... values);

// ===== Inline bodies =====
// The values are forwarded, so that a value made for the call is moved, not copied.

template <typename... T>
void QOUT(T&&... values) {
  if constexpr (sizeof...(T) == 0) {
    lineQout({});
  } else {
    const Value all[] = {Value(std::forward<T>(values))...};
    lineQout(all);
  }
}

template <typename... T>
void QQOUT(T&&... values) {
  if constexpr (sizeof...(T) == 0) {
    lineQqout({});
  } else {
    const Value all[] = {Value(std::forward<T>(values))...};
    lineQqout(all);
  }
}

template <typename... T>
void OUTERR(T&&... values) {
  if constexpr (sizeof...(T) == 0) {
    lineOuterr({});
  } else {
    const Value all[] = {Value(std::forward<T>(values))...};
    lineOuterr(all);
  }
}

}  // namespace tav
