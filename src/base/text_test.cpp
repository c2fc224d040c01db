// Tests of the text primitives: cores, operations on values, and their argument errors.
#include "base/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"

namespace tav {
namespace {

using namespace std::string_literals;

// Three bytes put positions 1 to 3 inside the text and make 4 the first one past its end.
const std::string kAbc = "abc";

// A count of zero or below gives an empty text and raises no error, so callers may pass a computed
// width without checking its sign.
TEST(TextTest, Space) {
  EXPECT_EQ(SPACE(300).text(), std::string(300, ' '));
  EXPECT_EQ(SPACE(0).text(), "");
  EXPECT_EQ(SPACE(-5).text(), "");
  EXPECT_EQ(SPACE(2.9).text(), "  ") << "a fraction is cut";
}

// A negative start that reaches back past the first byte stops there and uses up none of the
// count: start -9 with count 2 gives "ab". Start 0 works the same way, so 0 with count 2 also
// gives two bytes, not one.
TEST(TextTest, Substr) {
  struct Case {
    std::int64_t start;
    std::optional<std::int64_t> count;
    std::string expected;
  } cases[] = {
      {1, {}, "abc"}, {3, {}, "c"},    {4, {}, ""},   {9, {}, ""}, {0, {}, "abc"},
      {1, 0, ""},     {1, -1, ""},     {2, 9, "bc"},  {2, 1, "b"}, {-1, {}, "c"},
      {-2, 1, "b"},   {-9, {}, "abc"}, {-9, 2, "ab"}, {3, 1, "c"}, {0, 2, "ab"},
  };
  for (const Case& c : cases) {
    const std::string label =
        "start " + std::to_string(c.start) + " count " + (c.count ? std::to_string(*c.count) : "-");
    EXPECT_EQ(textSubstr(kAbc, c.start, c.count), c.expected) << label;
    // The string becomes a temporary Value here, so the form with a count resolves to the overload
    // that cuts a moved-in text in place.
    const Value v = c.count ? SUBSTR(kAbc, c.start, *c.count) : SUBSTR(kAbc, c.start);
    EXPECT_EQ(v, Value(c.expected)) << label;
    if (c.count) {
      // A text the caller keeps gives the same part and stays as it was.
      const Value kept(kAbc);
      // A const named Value can't bind to the rvalue overload, so this call takes the copying one.
      // Both overloads must agree on every case that has a count.
      EXPECT_EQ(SUBSTR(kept, c.start, *c.count), Value(c.expected)) << label;
      EXPECT_EQ(kept, Value(kAbc)) << label;
    }
  }
}

// The s suffix keeps the NULs: a plain literal converted to std::string would end at the first
// one, and the search for "\0b" would become a search for an empty text. One expected position
// serves three functions, since textContains must be true exactly when the position is above 0.
TEST(TextTest, At) {
  struct Case {
    std::string search;
    std::string s;
    std::size_t expected;
  } cases[] = {
      {";", "abc", 0},    {"", "abc", 0},       {"", "", 0},
      {"\n", "\nabc", 1}, {"ab", "xabyab", 2},  {"c", "abc", 3},
      {"abcd", "abc", 0}, {"\0b"s, "a\0b"s, 2}, {"\xff", "a\xfe\xff", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textAt(c.search, c.s), c.expected) << c.search << " in " << c.s;
    EXPECT_EQ(AT(c.search, c.s).integer(), static_cast<std::int64_t>(c.expected));
    EXPECT_EQ(textContains(c.search, c.s).logical(), c.expected > 0);
  }
}

// The scan runs from the left and never looks again at what it has put in. In "\r\r\r\n" the first
// two CRs become one and the third stays, giving "\r\r\n", although those two CRs would match
// again. Likewise "aaa" with "aa" turned into "b" gives "ba", not "ab".
TEST(TextTest, Strtran) {
  struct Case {
    std::string s;
    std::string search;
    std::string with;
    std::string expected;
  } cases[] = {
      {"abc", "", "x", "abc"},
      {"abc", "abc", "", ""},
      {"abc", "\xff", "", "abc"},
      {"\r\r\r\n", "\r\r", "\r", "\r\r\n"},
      {"x\n\ny", "\n", "\r\n", "x\r\n\r\ny"},
      {"aaaa", "aa", "a", "aa"},
      {"aaa", "aa", "b", "ba"},
      {"ababab", "ab", "abab", "abababababab"},
      {"a\tb\tc", "\t", "\",\"", "a\",\"b\",\"c"},
      {"\xff\xfe"
       "a\xff",
       "\xff", "",
       "\xfe"
       "a"},
      {"aab", "ab", "", "a"},
      {"ab", "abc", "", "ab"},
      {"a\0b\0"s, "\0"s, "-", "a-b-"},
  };
  for (const Case& c : cases) {
    const Value v = STRTRAN(c.s, c.search, c.with);
    EXPECT_EQ(v, Value(c.expected)) << c.s << " / " << c.search;
    // The two cores must agree on what counts as no occurrence. That includes the empty search
    // text, where textCount gives 0 and textReplace gives nothing, even though the replacement is
    // not empty.
    EXPECT_EQ(textCount(c.s, c.search) == 0, !textReplace(c.s, c.search, c.with).has_value());
  }
  // Only the replacement is treated this leniently: a number as the search text raises an argument
  // error instead.
  EXPECT_EQ(STRTRAN("abc", "b", Value(5)), Value("ac")) << "a non-text replacement is empty";
}

// Texts of hundreds of bytes: occurrences dense enough to pass any per-block counter,
// single ones at every distance from a block's edge, and texts of two-byte searches.
TEST(TextTest, CountsAndReplacesInLongTexts) {
  const auto repeated = [](std::string_view part, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i) s += part;
    return s;
  };
  // The counts of 1000, 300 and 500 all exceed 255, the most that one byte can hold. The odd "a"
  // after 500 pairs must stay unmatched.
  struct Case {
    std::string s;
    std::string search;
    std::size_t count;
  } cases[] = {
      {std::string(1000, '\t'), "\t", 1000}, {repeated("ab\t", 300), "\t", 300},
      {repeated("aa", 500), "aa", 500},      {repeated("aa", 500) + "a", "aa", 500},
      {std::string(700, 'x'), "\t", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textCount(c.s, c.search), c.count) << c.s.size() << " bytes";
    std::string expected = c.s;
    // The expected text is built with the standard library alone, as an independent check.
    // Stepping on by one is right only because the replacement is one byte long; a longer one
    // would need a step of its full length, or its own bytes could be searched.
    for (std::size_t at = 0; (at = expected.find(c.search, at)) != std::string::npos; ++at) {
      expected.replace(at, c.search.size(), "-");
    }
    EXPECT_EQ(STRTRAN(c.s, c.search, "-"), Value(expected)) << c.s.size() << " bytes";
  }
  // One occurrence at each place of a text of 600 bytes.
  for (std::size_t at = 0; at < 600; ++at) {
    std::string s(600, 'x');
    s[at] = ';';
    EXPECT_EQ(textCount(s, ";"), 1u) << at;
    std::string expected = s;
    // The replacement is one byte longer than what it replaces, so everything after the place
    // moves by one and the result has 601 bytes.
    expected.replace(at, 1, "<>");
    EXPECT_EQ(STRTRAN(s, ";", "<>"), Value(expected)) << at;
  }
}

TEST(TextTest, UnchangedResultsAreTheArgumentItself) {
  // Moved-in texts come back with their own bytes where nothing changes.
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. The Value parameter
    // lets each one move its argument on into the operation.
    Value (*op)(Value);
  } cases[] = {
      {"STRTRAN without occurrence", [](Value s) { return STRTRAN(std::move(s), "\xff", ""); }},
      {"TRIM without blanks", [](Value s) { return TRIM(std::move(s)); }},
      {"SUBSTR of all", [](Value s) { return SUBSTR(std::move(s), 1); }},
      {"SUBSTR with a long count", [](Value s) { return SUBSTR(std::move(s), 0, 999); }},
      {"join with empty", [](Value s) { return textPlus(std::move(s), ""); }},
  };
  for (const Case& c : cases) {
    Value s(std::string(300, 'x'));
    // The address is taken before the move, as s must not be read afterwards. Comparing addresses
    // is the real check: a copy of the 300 bytes would pass the comparison of contents but not
    // this one.
    const char* bytes = s.text().data();
    const Value r = c.op(std::move(s));
    EXPECT_EQ(r.text().data(), bytes) << c.what;
    EXPECT_EQ(r.text(), std::string(300, 'x')) << c.what;
  }
}

// Any byte but 32 stops the trimming, NUL and line ends included. In "a \0 " only the last blank
// goes, since the NUL shields the one before it.
TEST(TextTest, TrimAndLen) {
  struct Case {
    std::string s;
    std::string trimmed;
  } cases[] = {
      {"a  ", "a"},
      {"  a", "  a"},
      {"a\r\n", "a\r\n"},
      {"a\t", "a\t"},
      {"a\0"s, "a\0"s},
      {"   ", ""},
      {"", ""},
      {"a b ", "a b"},
      {"a \0 "s, "a \0"s},
      // Runs of blanks longer than a machine word, ending on and off a word's edge.
      {std::string(16, ' '), ""},
      {"a" + std::string(17, ' '), "a"},
      {"abcdefgh" + std::string(8, ' '), "abcdefgh"},
      {"x y" + std::string(7, ' ') + "\t" + std::string(9, ' '),
       "x y" + std::string(7, ' ') + "\t"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TRIM(c.s), Value(c.trimmed)) << "[" << c.s << "]";
    EXPECT_EQ(LEN(c.s).integer(), static_cast<std::int64_t>(c.s.size()));
  }
  EXPECT_EQ(LEN("\0\0a\0"s).integer(), 4);
  // One byte other than a blank at each place of a field of 100 bytes: every distance
  // from the edges of the steps that trimming takes over long runs of blanks.
  for (std::size_t at = 0; at < 100; ++at) {
    std::string s(100, ' ');
    // Odd places hold a NUL, so that a trim which took NUL for padding would fail. With at = 3 the
    // result is three blanks and the NUL, 4 bytes.
    s[at] = at % 2 == 0 ? 'x' : '\0';
    EXPECT_EQ(TRIM(s), Value(s.substr(0, at + 1))) << at;
  }
}

// The cores that names are cleaned with: blanks only on both sides, or every kind of
// leading space (blank, TAB, CR, LF) but no other byte.
TEST(TextTest, TrimBothAndSkipSpace) {
  // The case "\t\r\n a " tells the two cores apart: textTrimBoth is stopped by the leading TAB and
  // drops only the last blank, while textSkipSpace goes on to "a" and keeps that blank.
  struct Case {
    std::string s;
    std::string both;
    std::string skipped;
  } cases[] = {
      {"  a b  ", "a b", "a b  "}, {"\t\r\n a ", "\t\r\n a", "a "}, {"", "", ""}, {"    ", "", ""},
      {"\0 a"s, "\0 a"s, "\0 a"s}, {"\va", "\va", "\va"},  // a vertical tab is no blank
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textTrimBoth(c.s), c.both) << "[" << c.s << "]";
    EXPECT_EQ(textSkipSpace(c.s), c.skipped) << "[" << c.s << "]";
  }
}

// Splitting an empty text still hands out one empty piece unless pieces are trimmed. A separator
// longer than the text can't match: for "abc" and "abcd" the search range in findSeparator is 3 -
// min(3, 3) = 0 bytes, so the whole text is the one piece.
TEST(TextTest, SplitHandsOutEveryPieceOrTheTrimmedOnes) {
  using Pieces = std::vector<std::string>;
  struct Case {
    std::string s;
    std::string sep;
    Pieces every;
    Pieces trimmed;
  } cases[] = {
      {"a; b;  ; c", "; ", {"a", "b", " ", "c"}, {"a", "b", "c"}},
      {"", ";", {""}, {}},
      {"\t \t", "\t", {"", " ", ""}, {}},
      {",a,", ",", {"", "a", ""}, {"a"}},
      {" a --b-- ", "--", {" a ", "b", " "}, {"a", "b"}},
      {"a\0b"s, "\0"s, {"a", "b"}, {"a", "b"}},
      {"abc", "abcd", {"abc"}, {"abc"}},
  };
  for (const Case& c : cases) {
    Pieces every, trimmed;
    // The pieces are views into c.s; emplace_back copies each into a string of its own.
    textSplit(c.s, c.sep, SplitPieces::kEvery, [&](std::string_view p) { every.emplace_back(p); });
    textSplit(c.s, c.sep, SplitPieces::kTrimmed,
              [&](std::string_view p) { trimmed.emplace_back(p); });
    EXPECT_EQ(every, c.every) << "[" << c.s << "] at [" << c.sep << "]";
    EXPECT_EQ(trimmed, c.trimmed) << "[" << c.s << "] at [" << c.sep << "]";
  }
}

// The search looks at 16 bytes at a time for a while, then hands over: a byte at any
// place, before, in and after those steps, is found where it is and only inside the
// range, which ends where the bytes do, so that a look past it would be seen.
TEST(TextTest, FindByteFindsTheFirstOneWithinTheRange) {
  // Sizes up to 100 go past the four steps of 16 bytes and so reach memchr as well. Size 0 checks
  // that an empty range gives nullptr.
  for (std::size_t size = 0; size <= 100; ++size) {
    const auto bytes = std::make_unique<char[]>(size);
    char* const begin = bytes.get();
    std::memset(begin, 'x', size);
    EXPECT_EQ(textFindByte(begin, begin + size, '\n'), nullptr) << size;
    for (std::size_t at = 0; at < size; ++at) {
      begin[at] = '\n';
      if (at + 1 < size) begin[size - 1] = '\n';  // a later one is not the first
      EXPECT_EQ(textFindByte(begin, begin + size, '\n'), begin + at) << size << " " << at;
      // The byte sought stands directly behind this shorter range, so reporting it would mean the
      // end was ignored.
      EXPECT_EQ(textFindByte(begin, begin + at, '\n'), nullptr) << size << " " << at;
      // Up to two bytes were changed, so the whole buffer is filled again before the next place is
      // tried.
      std::memset(begin, 'x', size);
    }
  }
}

TEST(TextTest, Plus) {
  EXPECT_EQ(textPlus("\"", "abc"), Value("\"abc"));
  EXPECT_EQ(textPlus("", ""), Value(""));
  EXPECT_EQ(textPlus("a\0"s, "\0b"s), Value("a\0\0b"s));
  EXPECT_EQ(textPlus(4, 1), Value(5));
  EXPECT_EQ(textPlus(1.5, 1), Value(2.5));
  // The limit is tested on lengths alone, without building texts of gigabytes. 0x80000000 +
  // 0x7FFFFFFF is 0xFFFFFFFF, the first length refused; one less fits. The last case guards the
  // width of the sum: cut to 32 bits it would be 0xFFFFFFFE and seem to fit.
  struct Case {
    std::uint64_t a;
    std::uint64_t b;
    bool fits;
  } cases[] = {
      {0, 0, true},
      {0xFFFFFFFEu, 0, true},
      {0, 0xFFFFFFFEu, true},
      {0xFFFFFFFFu, 0, false},
      {0x80000000u, 0x7FFFFFFFu, false},
      {0x80000000u, 0x7FFFFFFEu, true},
      {0xFFFFFFFFFFu, 0xFFFFFFFFFFu, false},
  };
  for (const Case& c : cases) EXPECT_EQ(textJoinFits(c.a, c.b), c.fits) << c.a << " + " << c.b;
}

TEST(TextTest, WrongKindsRaiseBaseArgumentErrors) {
  // Declared before the scope because the handler holds a reference to it, and locals are
  // destroyed in reverse order.
  std::vector<ErrorRecord> seen;
  ErrorHandlerScope scope([&seen](ErrorRecord& rec) {
    seen.push_back(rec);
    return Value("substitute");
  });
  struct Case {
    const char* operation;
    int subCode;
    // The call is deferred so that it runs in the loop, after the record list has been cleared.
    Value (*call)();
    // The error carries all operands, not just the wrong one: SUBSTR gives 2 or 3, depending on
    // whether a count was passed.
    std::size_t args;
  } cases[] = {
      {"SPACE", 1105, [] { return SPACE("3"); }, 1},
      {"SUBSTR", 1110, [] { return SUBSTR(5, 1); }, 2},
      {"SUBSTR", 1110, [] { return SUBSTR("abc", Value()); }, 2},
      {"SUBSTR", 1110, [] { return SUBSTR("abc", 1, "2"); }, 3},
      {"AT", 1108, [] { return AT(Value(), "abc"); }, 2},
      {"AT", 1108, [] { return AT("a", 1); }, 2},
      {"STRTRAN", 1126, [] { return STRTRAN("abc", 1, "x"); }, 3},
      {"STRTRAN", 1126, [] { return STRTRAN(Value(), "a", "x"); }, 3},
      {"LEN", 1111, [] { return LEN(3); }, 1},
      {"TRIM", 1100, [] { return TRIM(Value()); }, 1},
      {"$", 1109, [] { return textContains("a", Value()); }, 2},
      {"+", 1081, [] { return textPlus("a", 1); }, 2},
      {"+", 1081, [] { return textPlus(1, "a"); }, 2},
      {"+", 1081, [] { return textPlus(Value(), Value()); }, 2},
  };
  for (const Case& c : cases) {
    seen.clear();
    EXPECT_EQ(c.call(), Value("substitute")) << c.operation;
    // This has to be an ASSERT, since front() on an empty vector is undefined. Exactly one error
    // is expected even where both operands are wrong, as in the sum of two empty Values.
    ASSERT_EQ(seen.size(), 1u) << c.operation;
    const ErrorRecord& rec = seen.front();
    EXPECT_EQ(rec.subsystem, Value("BASE")) << c.operation;
    EXPECT_EQ(rec.genCode, kGenArgument) << c.operation;
    EXPECT_EQ(rec.subCode, Value(c.subCode)) << c.operation;
    EXPECT_EQ(rec.description, Value("Argument error")) << c.operation;
    EXPECT_EQ(rec.operation, c.operation);
    EXPECT_EQ(rec.args.size(), c.args) << c.operation;
  }
}

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// Names reach the terminal as text: every control escaped, every other character kept.
TEST(TextTest, ShownNameEscapesControls) {
  // Some literals are split because a hex escape takes in every hex digit that follows: "\x9B2J"
  // would read the 2 as part of the number. The name with a NUL passes its length, 8, as a view
  // made from the pointer alone would end after "nul". In "cut\xE2\x84" the sequence is
  // unfinished, so its bytes are judged singly: 0xE2 stays and 0x84, within 0x80 to 0x9F, is
  // escaped. Backslashes of the name are not doubled.
  const struct {
    std::string_view name;
    std::string_view shown;
  } cases[] = {
      {"records.txt", "records.txt"},
      {"", ""},
      {"a\x1b]2;PWNED\a.txt", "a\\e]2;PWNED\\x07.txt"},
      {"two\nlines\r\tx", "two\\nlines\\r\\tx"},
      {std::string_view("nul\0.txt", 8), "nul\\x00.txt"},
      {"del\x7f", "del\\x7F"},
      {"C:\\dir\\f.txt", "C:\\dir\\f.txt"},
      {"\xC3\x85rsand \xE2\x84\xA2.txt", "\xC3\x85rsand \xE2\x84\xA2.txt"},
      {"csi\xC2\x9B"
       "2J",
       "csi\\xC2\\x9B2J"},
      {"nel\xC2\x85", "nel\\xC2\\x85"},
      {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},
      {"raw\x9b"
       "2J",
       "raw\\x9B2J"},
      {"latin\xE9.txt", "latin\xE9.txt"},
      {"cut\xE2\x84", "cut\xE2\\x84"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textShownName(c.name), c.shown) << "[" << c.name << "]";
  }
}

// Only 1 takes the singular; 0 takes the plural. The largest 64-bit value has 20 digits and so
// needs six commas, 26 characters in all, the longest result textThousands can give.
TEST(TextCounts, ThousandsAndTheWordThatFits) {
  const struct {
    std::uint64_t n;
    const char* thousands;
    const char* counted;
  } cases[] = {
      {0, "0", "0 records"},
      {1, "1", "1 record"},
      {999, "999", "999 records"},
      {1000, "1,000", "1,000 records"},
      {1450, "1,450", "1,450 records"},
      {1234567, "1,234,567", "1,234,567 records"},
      {18446744073709551615u, "18,446,744,073,709,551,615", "18,446,744,073,709,551,615 records"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textThousands(c.n), c.thousands);
    EXPECT_EQ(textCounted(c.n, "record", "records"), c.counted);
  }
}

}  // namespace
}  // namespace tav
