// Launching error records: answers, retries, and the launch failures that end the run.
#include "base/error.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/base_state.h"

namespace tav {
namespace {

TEST(ErrorLaunch, RetryIsCountedAndRepeatsUntilDefault) {
  int calls = 0;
  // Calls 1 and 2 compare below 3 and answer true; call 3 answers false, which kCanDefault allows.
  ErrorHandlerScope scope([&](ErrorRecord&) { return Value(++calls < 3); });
  ErrorRecord rec = errNew("DBFNTX", kGenCreate, 1004, kCanRetry | kCanDefault);
  int retries = 0;
  while (errLaunch(rec) == ErrorAnswer::kRetry) ++retries;
  EXPECT_EQ(retries, 2);
  // Counts launches, not retries: the third one raised it too, although its answer was the
  // default.
  EXPECT_EQ(rec.tries, 3);
}

TEST(ErrorLaunch, TriesOnlyGrowWhenRetryIsAllowed) {
  ErrorHandlerScope scope([](ErrorRecord&) { return Value(false); });
  // Without kCanRetry the launch leaves the count alone, and false is the one answer it accepts.
  ErrorRecord rec = errNew("DELIM", kGenOpen, 1001, kCanDefault);
  EXPECT_EQ(errLaunch(rec), ErrorAnswer::kDefault);
  EXPECT_EQ(rec.tries, 0);
}

TEST(ErrorLaunch, SubstituteReturnsTheHandlersValue) {
  // A number is no logical, so errLaunch would refuse it; the substitute launch passes it on
  // unchanged.
  ErrorHandlerScope scope([](ErrorRecord&) { return Value(42); });
  ErrorRecord rec = errNew("BASE", kGenZeroDivisor, 1340, kCanSubstitute);
  EXPECT_EQ(errLaunchSubst(rec), Value(42));
}

TEST(ErrorLaunch, ErrorBlockReturnsThePreviousHandler) {
  ErrorHandlerScope scope([](ErrorRecord&) { return Value(true); });
  ErrorHandler before = ERRORBLOCK([](ErrorRecord&) { return Value(false); });
  ErrorRecord rec;
  ASSERT_TRUE(before);
  // Calls the returned handler directly, not through a launch, so the empty record's missing flags
  // do not matter.
  EXPECT_EQ(before(rec), Value(true));
  ERRORBLOCK(before);
}

TEST(ErrorLaunch, HandlerScopePutsThePreviousHandlerBackOnEveryWayOut) {
  ErrorHandlerScope outer([](ErrorRecord&) { return Value(false); });
  try {
    // The throw passes through errLaunch and out of the try block, and that unwinding ends this
    // scope before the catch is entered.
    ErrorHandlerScope inner([](ErrorRecord&) -> Value { throw RunEnd{}; });
    ErrorRecord rec = errNew("DBCMD", kGenNoWorkarea, 2001);
    errLaunch(rec);
    FAIL() << "the inner handler ends the run";
  } catch (const RunEnd&) {
  }
  ErrorRecord rec = errNew("DELIM", kGenOpen, 1001, kCanDefault);
  // The default can only come from the outer handler; the inner one would have thrown again.
  EXPECT_EQ(errLaunch(rec), ErrorAnswer::kDefault);
}

TEST(ErrorLaunch, ResetLeavesNoHandlerAndNoUnrecoverableRoutine) {
  ErrorHandlerScope scope([](ErrorRecord&) { return Value(false); });
  // Aborts if it is ever called, so a launch failure in this test could not pass unnoticed.
  ScopedHook<FatalHandler> fatal(errSetFatal, [](int, std::string_view) { std::abort(); });
  ERRORLEVEL(4);
  NETERR(true);
  baseStateStart();
  // The setters return what they replace, so installing an empty handler also reads the current
  // one, and here changes nothing.
  EXPECT_FALSE(ERRORBLOCK(nullptr));
  EXPECT_EQ(errSetFatal(nullptr), nullptr);
  EXPECT_EQ(ERRORLEVEL(), 0);
  EXPECT_FALSE(NETERR());
}

// Codes 9 and 26 are gaps within the table, 50 is its last entry and 51 the first code past it.
TEST(ErrorLaunch, DescriptionsFollowTheGenericCode) {
  const struct {
    int code;
    std::string_view text;
  } cases[] = {{0, "Unknown error"},
               {1, "Argument error"},
               {9, ""},
               {20, "Create error"},
               {21, "Open error"},
               {26, ""},
               {32, "Corruption detected"},
               {35, "Workarea not in use"},
               {50, "conditional"},
               {51, ""}};
  for (const auto& c : cases) EXPECT_EQ(errDescription(c.code), c.text) << c.code;
}

// The launch failures end the process through the unrecoverable-error path.
using ErrorLaunchDeathTest = ::testing::Test;

// The statement runs in a child process, so the handler needs no scope: it never reaches the other
// tests. The record has no flags, so even true is refused. The text matched is the fallback's line
// on standard error.
TEST_F(ErrorLaunchDeathTest, AnswerTheFlagsDoNotAllowEndsWith9001) {
  EXPECT_EXIT(
      {
        ERRORBLOCK([](ErrorRecord&) { return Value(true); });
        ErrorRecord rec = errNew("DBCMD", kGenNoWorkarea, 2001);
        errLaunch(rec);
      },
      ::testing::ExitedWithCode(1), "Unrecoverable error 9001: Error recovery failure");
}

// False would be accepted with kCanDefault alone; adding kCanSubstitute closes the plain launch to
// it.
TEST_F(ErrorLaunchDeathTest, PlainAnswerWhileSubstituteIsAllowedEndsWith9001) {
  EXPECT_EXIT(
      {
        ERRORBLOCK([](ErrorRecord&) { return Value(false); });
        ErrorRecord rec = errNew("BASE", kGenZeroDivisor, 1340, kCanSubstitute | kCanDefault);
        errLaunch(rec);
      },
      ::testing::ExitedWithCode(1), "9001");
}

// The expected text is a regular expression, hence the escaped parentheses.
TEST_F(ErrorLaunchDeathTest, NoHandlerEndsWith9002) {
  EXPECT_EXIT(
      {
        ERRORBLOCK(nullptr);
        ErrorRecord rec = errNew("BASE", kGenArgument, 2021);
        errLaunch(rec);
      },
      ::testing::ExitedWithCode(1), "Unrecoverable error 9002: No ERRORBLOCK\\(\\) for error");
}

// Each handler launches again before it answers, so none returns. The first launch finds depth 0,
// the eighth 7, and the ninth finds 8 and ends the run.
TEST_F(ErrorLaunchDeathTest, NinthNestedHandlerEndsWith9003) {
  EXPECT_EXIT(
      {
        ERRORBLOCK([](ErrorRecord& outer) {
          // The copy keeps the flags, so no inner launch fails for its answer before the nesting
          // limit is met.
          ErrorRecord inner = outer;
          return Value(errLaunch(inner) == ErrorAnswer::kRetry);
        });
        ErrorRecord rec = errNew("BASE", kGenArgument, 1, kCanRetry | kCanDefault);
        errLaunch(rec);
      },
      ::testing::ExitedWithCode(1), "Unrecoverable error 9003: Too many recursive error");
}

TEST(ErrorRetryTest, TriesAgainOnlyWhileTheAnswerIsRetry) {
  constexpr ErrorAnswer kRetry = ErrorAnswer::kRetry;
  constexpr ErrorAnswer kDefault = ErrorAnswer::kDefault;
  struct Case {
    const char* what;
    // A 0 never matches because tries is already 1 at the first comparison.
    int succeedsOnTry;  // 0: never
    std::vector<ErrorAnswer> answers;
    bool result;
    int tries;
  } cases[] = {
      {"first try succeeds, nothing raised", 1, {}, true, 1},
      {"retried to success", 3, {kRetry, kRetry}, true, 3},
      {"default after a failure", 0, {kDefault}, false, 1},
      {"default after two retries", 0, {kRetry, kRetry, kDefault}, false, 3},
  };
  for (const Case& c : cases) {
    int tries = 0;
    std::size_t raised = 0;
    // at() throws when raise is called more often than the case has answers; the last check below
    // catches too few calls.
    const bool result = errRetryWith([&] { return ++tries == c.succeedsOnTry; },
                                     [&] { return c.answers.at(raised++); });
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(tries, c.tries) << c.what;
    EXPECT_EQ(raised, c.answers.size()) << c.what;
  }
}

}  // namespace
}  // namespace tav
