// Tests of the table file's byte encodings: integers, descriptors and field values.
#include "table/dbf_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace tav {
namespace {

// Pins the table file's byte encodings by calling the dbf functions directly on buffers in memory,
// so no table or file is opened. Fixed cases give exact bytes for integers, field descriptors,
// texts and numbers, and the decoder is checked for the kind of value as well as its size. The
// last number test joins encoder and decoder into a cycle, first on chosen edge cases and then on
// generated texts. Encoders fill a caller's buffer of exactly the field's width.
TEST(DbfFormat, LittleEndianIntegersRoundTrip) {
  std::uint8_t b[4] = {};
  dbfPutLe16(b, 0x0262);
  EXPECT_EQ(b[0], 0x62);
  EXPECT_EQ(b[1], 0x02);
  EXPECT_EQ(dbfGetLe16(b), 0x0262);
  dbfPutLe32(b, 0xA1B2C3D4u);
  EXPECT_EQ(b[0], 0xD4);
  EXPECT_EQ(b[3], 0xA1);
  EXPECT_EQ(dbfGetLe32(b), 0xA1B2C3D4u);
}

TEST(DbfFormat, DescriptorOfLongCharacterFieldSplitsLengthOverTwoBytes) {
  std::uint8_t d[kDbfDescriptorSize] = {};
  FieldDef au{"AUTHORS_LONGNAME", FieldType::kCharacter, 999, 0, 0, 5};
  dbfEncodeDescriptor(au, d);
  // The name has 16 characters: ten are kept and the eleventh byte is 0. The explicit length 11
  // brings that zero into the comparison.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(d), 11), std::string("AUTHORS_LO\0", 11));
  EXPECT_EQ(d[11], 'C');
  // 999 is 0x03E7: the low byte 0xE7 goes to 16 and the high byte 0x03 to 17, since 3 * 256 + 231
  // = 999.
  EXPECT_EQ(d[16], 0xE7);
  EXPECT_EQ(d[17], 0x03);
  for (std::size_t i : {12u, 13u, 14u, 15u, 18u, 31u}) EXPECT_EQ(d[i], 0) << i;

  std::uint8_t n[kDbfDescriptorSize] = {};
  dbfEncodeDescriptor(FieldDef{"FIELD_LEN", FieldType::kNumeric, 3, 0, 0, 12}, n);
  EXPECT_EQ(n[11], 'N');
  EXPECT_EQ(n[16], 3);
  EXPECT_EQ(n[17], 0);
}

TEST(DbfFormat, TextIsCutOrPaddedWithBlanks) {
  struct Case {
    // Built with an explicit length where a NUL is inside, because a plain literal would end
    // there; the NUL is data and only the fourth byte is padding.
    std::string text;
    std::size_t length;
    std::string expected;
  } cases[] = {
      {"PT", 10, "PT        "},
      {"ABCDEFGHIJKL", 10, "ABCDEFGHIJ"},
      {"", 3, "   "},
      {std::string("a\0b", 3), 4, std::string("a\0b ", 4)},
  };
  for (const Case& c : cases) {
    // The '?' fill makes any byte that the encoder leaves unwritten show up as a difference.
    std::string out(c.length, '?');
    dbfEncodeText(c.text, out.data(), c.length);
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

TEST(DbfFormat, NumbersAreRightAlignedOrAsterisksWhenTooWide) {
  struct Case {
    Value value;
    std::uint16_t width;
    // The point and the decimals count towards the width: 12.5 with two decimals is "12.50", five
    // characters, so width 4 gives stars.
    std::uint16_t decimals;
    std::string expected;
    // False goes with a field full of stars, never with shortened digits. The sign needs room too:
    // -99 does not fit in 2.
    bool fits;
  } cases[] = {
      {Value(4), 3, 0, "  4", true},
      {Value(999), 3, 0, "999", true},
      {Value(-5), 3, 0, " -5", true},
      {Value(0), 3, 0, "  0", true},
      {Value(3), 5, 2, " 3.00", true},
      {Value(1000), 3, 0, "***", false},
      {Value(-99), 2, 0, "**", false},
      {Value(2.345), 6, 2, "  2.35", true},
      {Value(-0.001), 5, 2, " 0.00", true},
      {Value(7.6), 3, 0, "  8", true},
      {Value(12.5), 4, 2, "****", false},
      {Value(1.0), 2, 2, "**", false},
      {Value(1e300), 10, 0, "**********", false},
  };
  for (const Case& c : cases) {
    std::string out(c.width, '?');
    const bool fits = dbfEncodeNumber(c.value, c.width, c.decimals, out.data());
    EXPECT_EQ(out, c.expected) << c.value.number() << " in " << c.width << "," << c.decimals;
    EXPECT_EQ(fits, c.fits) << c.value.number();
  }
}

TEST(DbfFormat, NumbersDecodeAsIntegersOrFloatingValues) {
  struct Case {
    std::string field;
    // Decimals above 0 make the result floating, and so does a point in the text when decimals is
    // 0: "7." gives 7.0.
    std::uint16_t decimals;
    // Whole numbers stay integers up to the limits of int64 and turn floating one step beyond. The
    // size decides, not the digit count: 25 digits with leading zeros still give the integer 42.
    Value expected;
  } cases[] = {
      {"   ", 0, Value(std::int64_t{0})},
      {"  4", 0, Value(std::int64_t{4})},
      {" -5", 0, Value(std::int64_t{-5})},
      {"\t\r\n+7", 0, Value(std::int64_t{7})},
      {"12x4", 0, Value(std::int64_t{12})},
      {"***", 0, Value(std::int64_t{0})},
      {" 3.00", 2, Value(3.0)},
      {"  2.5", 0, Value(2.5)},
      {"  -.5", 1, Value(-0.5)},
      {"  7.", 0, Value(7.0)},
      {"99999999999999999999", 0, Value(1e20)},
      {"-9223372036854775808", 0, Value(std::int64_t{INT64_MIN})},
      {"9223372036854775807", 0, Value(std::int64_t{INT64_MAX})},
      {"9223372036854775808", 0, Value(9223372036854775808.0)},
      {"-9223372036854775809", 0, Value(-9223372036854775809.0)},
      {"18446744073709551617", 0, Value(18446744073709551617.0)},
      {"0000000000000000000000042", 0, Value(std::int64_t{42})},
      {"", 0, Value(std::int64_t{0})},
  };
  for (const Case& c : cases) {
    const Value v = dbfDecodeNumber(c.field, c.decimals);
    // The number alone cannot tell the kinds apart: INT64_MAX as a double equals
    // 9223372036854775808.0.
    EXPECT_EQ(v.kind(), c.expected.kind()) << "'" << c.field << "'";
    EXPECT_DOUBLE_EQ(v.number(), c.expected.number()) << "'" << c.field << "'";
  }
}

// A number that the encoder wrote decodes and encodes again to the same bytes: imports
// copy such numbers as they stand rather than going through a value once more.
TEST(DbfFormat, EncodedNumbersComeBackAsTheSameBytes) {
  // The two encodings when they differ, else nothing.
  const auto check = [](std::string_view text, std::uint16_t width,
                        std::uint16_t decimals) -> std::string {
    std::string first(width, '?');
    // A number too wide for the field has no digits to compare, so it counts as passed: "1" with
    // four decimals needs six characters, not 3.
    if (!dbfEncodeNumber(dbfDecodeNumber(text, decimals), width, decimals, first.data())) return {};
    std::string again(width, '?');
    // The result can be ignored: stars here would differ from the digits in first and be reported.
    dbfEncodeNumber(dbfDecodeNumber(first, decimals), width, decimals, again.data());
    if (again == first) return {};
    return "'" + std::string(text) + "' in " + std::to_string(width) + "," +
           std::to_string(decimals) + ": '" + first + "' then '" + again + "'";
  };
  // Ties of the rounding, both signs, the edges of whole numbers, values whose doubles
  // hold fewer decimals than the field, and decimals past the width.
  const struct {
    const char* text;
    std::uint16_t width;
    std::uint16_t decimals;
  } cases[] = {
      {"0.125", 6, 2},
      {"0.375", 6, 2},
      {"2.5", 3, 0},
      {"-2.5", 3, 0},
      {"1.005", 6, 2},
      {"-0.001", 6, 2},
      {"-0.4", 3, 0},
      {"0.5", 1, 0},
      {"9223372036854775807", 20, 0},
      {"9223372036854775808", 20, 0},
      {"-9223372036854775808", 20, 0},
      {"99999999999999999999", 20, 0},
      {"12345678901234.12345", 20, 5},
      {"1234567890123456.5", 20, 1},
      {"0.1", 20, 18},
      {"1", 3, 4},
      {"7", 255, 200},
  };
  for (const auto& c : cases) EXPECT_EQ(check(c.text, c.width, c.decimals), "");

  // Texts of digits with a sign and a point anywhere, in fields of every shape.
  std::mt19937 random(20261216);
  for (int n = 0; n < 200000; ++n) {
    std::string text;
    if (random() % 4 == 0) text += '-';
    // Up to 22 digits goes past the 19 of the largest int64, so both integer and floating results
    // occur.
    const int digits = 1 + static_cast<int>(random() % 22);
    // A point position of digits or digits + 1 is never reached by the loop, so those texts have
    // no point.
    const int point = static_cast<int>(random() % (digits + 2));
    for (int k = 0; k < digits; ++k) {
      if (k == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    const auto width = static_cast<std::uint16_t>(1 + random() % 24);
    const auto decimals = static_cast<std::uint16_t>(random() % 9);
    ASSERT_EQ(check(text, width, decimals), "");
  }
}

TEST(DbfFormat, AcceptedVersionBytes) {
  // An int counter, since a std::uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int b = 0; b < 256; ++b) {
    const bool expected = b == 0x03 || b == 0x07 || b == 0x06 || b == 0x30 || b == 0x31 ||
                          b == 0x32 || b == 0x83 || b == 0x86 || b == 0x87 || b == 0xE5 ||
                          b == 0xE6 || b == 0xF5 || b == 0xF6;
    EXPECT_EQ(dbfVersionKnown(static_cast<std::uint8_t>(b)), expected) << b;
  }
}

}  // namespace
}  // namespace tav
