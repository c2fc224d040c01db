// Active call levels, kept in one fixed array: levels nest strictly, so a stack suffices.
#include "base/call_stack.h"

#include <array>
#include <cstdlib>

namespace tav {
namespace {

constexpr int kMaxLevels = 256;

struct CallStack {
  std::array<CallLevel, kMaxLevels> levels;
  int depth = 0;
};

CallStack& stack() {
  static CallStack s;
  return s;
}

}  // namespace

CallFrame::CallFrame(std::string_view name, std::string_view module) {
  CallStack& s = stack();
  // Levels nest only as deep as the services call each other; running past the
  // array is a fault in the program, not in its input.
  if (s.depth >= kMaxLevels) std::abort();
  index_ = s.depth++;
  s.levels[static_cast<std::size_t>(index_)] = CallLevel{name, 0, module};
}

CallFrame::~CallFrame() { stack().depth = index_; }

void CallFrame::setLine(int line) { stack().levels[static_cast<std::size_t>(index_)].line = line; }

int callDepth() { return stack().depth; }

CallLevel callLevel(int level) {
  const CallStack& s = stack();
  if (level < 0 || level >= s.depth) return {};
  return s.levels[static_cast<std::size_t>(s.depth - 1 - level)];
}

void callStackReset() { stack().depth = 0; }

std::string callTrace(int first, const TraceStyle& style) {
  std::string trace;
  for (int level = first; level < callDepth(); ++level) {
    const CallLevel l = callLevel(level);
    trace += style.lead;
    trace += l.name;
    trace += style.lineApart ? " (" : "(";
    trace += std::to_string(l.line);
    trace += ')';
    if (style.withModule && !l.module.empty()) {
      trace += " in ";
      trace += l.module;
    }
    trace += style.tail;
  }
  return trace;
}

std::string_view PROCNAME(int level) { return callLevel(level).name; }
int PROCLINE(int level) { return callLevel(level).line; }

}  // namespace tav
