// Active call levels: a name and a current line each, for error reports and the cancel trace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

// One active level. Names and modules must outlive the level (string literals in practice).
struct CallLevel {
  std::string_view name;
  int line = 0;
  std::string_view module;  // empty when the level has no source module
};

// Pushes a level for its lifetime. Built-in operations keep line 0; the conversion
// procedure sets its statement number before each statement runs.
class CallFrame {
 public:
  explicit CallFrame(std::string_view name, std::string_view module = {});
  ~CallFrame();
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

  void setLine(int line);

 private:
  int index_;
};

// Number of active levels.
int callDepth();
// Level 0 is the innermost active level, 1 its caller, and so on. Beyond the
// outermost level the name is empty and the line 0.
CallLevel callLevel(int level);

// How a trace writes one level: the lead, the name, the line in parentheses (after a
// blank when lineApart), " in " and the module when withModule and the level has one,
// then the tail.
struct TraceStyle {
  std::string_view lead;
  bool lineApart = false;
  bool withModule = false;
  std::string_view tail;
};
// One entry per active level, from `first` (0 the innermost) outward to the outermost.
std::string callTrace(int first, const TraceStyle& style);

// As seen by an operation that is itself a level: level 0 is the innermost.
std::string_view PROCNAME(int level = 0);
int PROCLINE(int level = 0);

}  // namespace tav
