// Active call levels, kept as a stack with room for the deepest nesting taken up front.
#include "base/call_stack.h"

#include <cstdlib>

#include "base/base_state.h"

namespace tav {
namespace {

CallStack& stack() { return baseState().calls; }

}  // namespace

CallFrame::CallFrame(std::string_view name, std::string_view module) {
  CallStack& s = stack();
  // Levels nest only as deep as the services call each other; running past the
  // room taken is a fault in the program, not in its input.
  if (s.levels.size() >= CallStack::kMaxLevels) std::abort();
  index_ = static_cast<int>(s.levels.size());
  s.levels.push_back(CallLevel{name, 0, module});
}

// Erased, not resized: a resize brings its path for growing along, and every output line
// and file call ends a level.
CallFrame::~CallFrame() {
  std::vector<CallLevel>& levels = stack().levels;
  levels.erase(levels.begin() + index_, levels.end());
}

void CallFrame::setLine(int line) { stack().levels[static_cast<std::size_t>(index_)].line = line; }

int callDepth() { return static_cast<int>(stack().levels.size()); }

CallLevel callLevel(int level) {
  const CallStack& s = stack();
  if (level < 0 || level >= callDepth()) return {};
  return s.levels[s.levels.size() - 1 - static_cast<std::size_t>(level)];
}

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
