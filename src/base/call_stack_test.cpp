// Tests of the call trace: each style over the same levels, and a start past the innermost.
#include "base/call_stack.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

// Frames push outermost first, so INNER is level 0, STEP 1 and MAIN 2; all three must stay in
// scope while the cases run.
TEST(CallTraceTest, EveryStyleWritesEachLevelFromTheGivenOneOutward) {
  CallFrame outer("MAIN", "conversion");
  outer.setLine(12);
  CallFrame middle("STEP");
  middle.setLine(3);
  // No setLine here, so the trace shows the 0 that a new level starts with.
  CallFrame inner("INNER", "library");
  struct Case {
    const char* what;
    int first;
    TraceStyle style;
    std::string expected;
  } cases[] = {
      {"lead and tail, no module",
       1,
       {"\r\nCalled from ", false, false, "  "},
       "\r\nCalled from STEP(3)  \r\nCalled from MAIN(12)  "},
      {"modules where the level has one",
       0,
       {"Called from ", false, true, "\n"},
       "Called from INNER(0) in library\nCalled from STEP(3)\nCalled from MAIN(12) in "
       "conversion\n"},
      {"line set apart",
       0,
       {"", true, true, "\r\n"},
       "INNER (0) in library\r\nSTEP (3)\r\nMAIN (12) in conversion\r\n"},
      {"from beyond the outermost level", 3, {"x", true, true, "\n"}, ""},
  };
  // With only these three levels active, a start of 3 equals the depth: the loop in callTrace
  // never runs and the trace is empty.
  for (const Case& c : cases) EXPECT_EQ(callTrace(c.first, c.style), c.expected) << c.what;
}

}  // namespace
}  // namespace tav
