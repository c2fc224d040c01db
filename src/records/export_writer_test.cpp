// Tests of the writers: the two layouts, and the order of the tab-delimited tag line.
#include "records/export_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/export_stream.h"

namespace tav {
namespace {

using Strings = std::vector<std::string>;

// Two records: one from a tab-delimited export, one from plain text.
void sampleRecords(Record& tab, Record& plain) {
  tab.addTabValue("PT", "J");
  tab.addTabValue("AU", "Smith, A; Lee, B");
  tab.addTabValue("TI", "A title");
  tab.addTabValue("C1", "[Smith, A] Univ X, USA; [Lee, B] Univ Y, Korea");
  tab.addTabValue("AB", "   ");
  tab.addTabValue("UT", "WOS:1");
  plain.addPlainField("PT", "B");
  plain.addPlainField("TI", "A long");
  plain.continueField("title");
  plain.addPlainField("C1", "Univ Z, France.");
  plain.addPlainField("XX", "Other");
}

TEST(ExportWriter, WritesThePlainTextLayout) {
  Record tab, plain;
  sampleRecords(tab, plain);
  PlainWriter w;
  std::string out;
  w.begin(out);
  w.record(tab, out);
  w.record(plain, out);
  Record untyped;
  untyped.addTabValue("PT", " ");
  untyped.addTabValue("TI", "No type");
  w.record(untyped, out);
  w.end(out);
  EXPECT_EQ(out,
            "\xEF\xBB\xBF"
            "FN Clarivate Analytics Web of Science\nVR 1.0\n"
            "PT J\nAU Smith, A\n   Lee, B\nTI A title\n"
            "C1 [Smith, A] Univ X, USA.\n   [Lee, B] Univ Y, Korea.\nUT WOS:1\nER\n\n"
            "PT B\nTI A long\n   title\nC1 Univ Z, France.\nXX Other\nER\n\n"
            "PT\nTI No type\nER\n\nEF\n");
}

// An item's line takes more room than the item does in a tab value: long lists outgrow
// whatever room is made for the lines beforehand, and must still come out whole.
TEST(ExportWriter, WritesEachItemOfALongListOnALineOfItsOwn) {
  std::string addresses, refs, lines;
  for (int i = 0; i < 500; ++i) {
    const std::string n = std::to_string(i);
    addresses += (i ? "; U " : "U ") + n;
    lines += (i ? "   U " : "C1 U ") + n + ".\n";
  }
  for (int i = 0; i < 500; ++i) {
    const std::string n = std::to_string(i);
    refs += (i ? "; R" : " R") + n;
    lines += (i ? "   R" : "CR R") + n + "\n";
  }
  Record r;
  r.addTabValue("PT", "J");
  r.addTabValue("C1", addresses);
  r.addTabValue("CR", refs + ";  ; ");  // blanks around an item and empty items: dropped
  PlainWriter w;
  std::string out;
  w.record(r, out);
  EXPECT_EQ(out, "PT J\n" + lines + "ER\n\n");
  // Items of one byte: the lines take twice the value, the most they can.
  std::string names, nameLines;
  for (int i = 0; i < 300; ++i) {
    const char name = static_cast<char>('a' + i % 26);
    names += i ? "; " : "";
    names += name;
    nameLines += i ? "   " : "AU ";
    nameLines += name;
    nameLines += '\n';
  }
  Record small;
  small.addTabValue("PT", "J");
  small.addTabValue("AU", names);
  out.clear();
  PlainWriter fresh;  // no room left over from a longer value
  fresh.record(small, out);
  EXPECT_EQ(out, "PT J\n" + nameLines + "ER\n\n");
}

// Only "; " separates items, wherever it stands against the 16 bytes the writer looks
// at in one step; a ';' alone is part of an item, and blanks around an item go.
TEST(ExportWriter, SplitsItemsAtTheirSeparatorsOnly) {
  const struct {
    const char* value;
    const char* lines;  // the AU lines written, "" for none
  } cases[] = {
      {"a;b; c", "AU a;b\n   c\n"},
      {"; a", "AU a\n"},
      {"a;", "AU a;\n"},
      {"a; ", "AU a\n"},
      {"  ;  ; ", ""},
      {" ; ;", "AU ;\n"},
      {"0123456789abcdef;0123456789abcde; x", "AU 0123456789abcdef;0123456789abcde\n   x\n"},
      {"0123456789abcde; 0123456789abcdef;  end  ",
       "AU 0123456789abcde\n   0123456789abcdef\n   end\n"},
      {"0123456789abcdefghijklmnopqrstu  ; ", "AU 0123456789abcdefghijklmnopqrstu\n"},
  };
  for (const auto& c : cases) {
    Record r;
    r.addTabValue("PT", "J");
    r.addTabValue("AU", c.value);
    PlainWriter w;
    std::string out;
    w.record(r, out);
    EXPECT_EQ(out, std::string("PT J\n") + c.lines + "ER\n\n") << "[" << c.value << "]";
  }
}

// A record read from plain text goes out as its lines stand only when nothing in them
// would change: each case is read from an export, in one piece and a byte at a time
// (which leaves no record where it was read), and written.
TEST(ExportWriter, WritesARecordReadFromPlainTextAsTheLayoutAsks) {
  const struct {
    const char* what;
    std::string record;  // between the header and EF
    std::string written;
  } cases[] = {
      {"as read", "PT J\nAU A\n   B\nTI T\nER\n", "PT J\nAU A\n   B\nTI T\nER\n\n"},
      {"a field of blanks", "PT J\nAB   \nSO S\nER\n", "PT J\nSO S\nER\n\n"},
      {"a field without a value", "PT J\nTI \nSO S\nER\n", "PT J\nSO S\nER\n\n"},
      {"a field with an empty first line", "PT J\nAU\n   B\nER\n", "PT J\nAU \n   B\nER\n\n"},
      {"editors before the full names", "PT J\nBE E\nAF A\nUT U\nER\n",
       "PT J\nAF A\nBE E\nUT U\nER\n\n"},
      {"editors after them", "PT J\nAF A\nBE E\nER\n", "PT J\nAF A\nBE E\nER\n\n"},
      {"lines between the fields", "PT J\n\nTI T\n   \nSO S\nER\n", "PT J\nTI T\nSO S\nER\n\n"},
      {"CR LF line ends", "PT J\r\nTI T\r\n   U\r\nER\r\n", "PT J\nTI T\n   U\nER\n\n"},
  };
  const std::string head = "FN Clarivate Analytics Web of Science\nVR 1.0\n";
  for (const auto& c : cases) {
    const std::string in = head + c.record + "EF\n";
    for (const std::size_t chunk : {in.size(), std::size_t{1}}) {
      PlainWriter w;
      std::string out;
      ExportFileSummary s;
      const RecordCallback each = [&](const Record& r) { w.record(r, out); };
      ExportStream stream(s, each);
      for (std::size_t at = 0; at < in.size(); at += chunk) stream.feed(in.substr(at, chunk));
      stream.finish();
      EXPECT_EQ(out, c.written) << c.what << ", chunks of " << chunk;
    }
  }
}

TEST(ExportWriter, WritesEditorsAfterTheFullAuthorNamesInPlainText) {
  const struct {
    Strings tags;     // the record's fields, in its order
    Strings written;  // the tags of the plain-text lines, in their order
  } cases[] = {
      {{"PT", "AU", "BE", "AF", "TI"}, {"PT", "AU", "AF", "BE", "TI"}},
      {{"PT", "BE", "GP", "AF", "BF", "CA"}, {"PT", "GP", "AF", "BF", "BE", "CA"}},
      {{"PT", "BE", "BF", "TI"}, {"PT", "BF", "BE", "TI"}},
      {{"PT", "AF", "BE", "TI"}, {"PT", "AF", "BE", "TI"}},
      {{"PT", "BE", "TI", "SO"}, {"PT", "BE", "TI", "SO"}},
      {{"BE", "AF", "BE"}, {"PT", "AF", "BE", "BE"}},
  };
  for (const auto& c : cases) {
    Record r;
    for (const std::string& tag : c.tags) r.addTabValue(tag, tag == "PT" ? "J" : "x");
    PlainWriter w;
    std::string out;
    w.record(r, out);
    Strings written;
    for (std::size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
      if (out.compare(at, 2, "ER") == 0) break;
      written.push_back(out.substr(at, 2));
    }
    EXPECT_EQ(written, c.written) << ::testing::PrintToString(c.tags);
  }
}

TEST(ExportWriter, WritesTheTabDelimitedLayout) {
  Record tab, plain;
  sampleRecords(tab, plain);
  TabWriter w({"PT", "AU", "TI", "AB", "C1", "UT", "XX"});
  std::string out;
  w.begin(out);
  w.record(tab, out);
  w.record(plain, out);
  // A TAB inside a value, which only a record built in code holds, would split the line.
  Record tabbed;
  tabbed.addTabValue("TI", "A\ttitle");
  tabbed.addPlainField("AB", "An\tabstract");
  w.record(tabbed, out);
  w.end(out);
  EXPECT_EQ(
      out,
      "\xEF\xBB\xBFPT\tAU\tTI\tAB\tC1\tUT\tXX\r\n"
      "J\tSmith, A; Lee, B\tA title\t\t[Smith, A] Univ X, USA; [Lee, B] Univ Y, Korea\tWOS:1\t\r\n"
      "B\t\tA long title\t\tUniv Z, France\t\tOther\r\n"
      "\t\tA title\tAn abstract\t\t\t\r\n");
  EXPECT_FALSE(w.leftOut());
}

// A value under a tag with no column is left out, and the writer says so: the run then
// learns the tags and writes again. A field of blanks alone loses nothing.
TEST(ExportWriter, TellsAValueLeftOutForWantOfAColumn) {
  Record tab, plain;
  sampleRecords(tab, plain);
  TabWriter w({"PT", "AU", "TI", "C1", "UT"});
  std::string out;
  w.record(tab, out);
  EXPECT_FALSE(w.leftOut()) << "AB holds blanks alone";
  EXPECT_EQ(
      out,
      "J\tSmith, A; Lee, B\tA title\t[Smith, A] Univ X, USA; [Lee, B] Univ Y, Korea\tWOS:1\r\n");
  out.clear();
  w.record(plain, out);
  EXPECT_TRUE(w.leftOut()) << "XX has no column";
  EXPECT_EQ(out, "B\t\tA long title\tUniv Z, France\t\r\n");
  w.record(tab, out);
  EXPECT_TRUE(w.leftOut()) << "once told, it stays told";
}

TEST(ExportWriter, OrdersTagsAsTheWholeCoreCollectionLayoutThenFirstMet) {
  const Strings layout(kExportTagOrder.begin(), kExportTagOrder.end());
  const struct {
    std::vector<Strings> inputs;
    Strings others;  // the tags after the layout
  } cases[] = {
      {{}, {}},
      {{{"UT", "TI", "PT"}}, {}},
      {{{"PT", "ZZ", "AU"}, {"YY", "AU", "ZZ", "EY"}}, {"ZZ", "YY", "EY"}},
      {{{"DA", "HP", "DI", "C3"}, {"EM", "PT"}}, {}},
      // A tab-delimited tag line's own names: of either case, up to four long.
      {{{"PT", "xy", "N", "XY", "ABCD"}}, {"xy", "N", "XY", "ABCD"}},
  };
  for (const auto& c : cases) {
    TagCollector tags;
    for (const Strings& in : c.inputs) tags.add(in);
    Strings expected = layout;
    expected.insert(expected.end(), c.others.begin(), c.others.end());
    EXPECT_EQ(tags.ordered(), expected) << ::testing::PrintToString(c.inputs);
  }
  ASSERT_EQ(layout.size(), 71u);
  EXPECT_EQ(layout.front(), "PT");
  EXPECT_EQ(layout.back(), "UT");
}

// Every value of a tag met twice, in the record's order: joined in a column, one line
// each in plain text; a tag that plain text cannot hold is left out of it.
TEST(ExportWriter, KeepsEveryValueOfATagMetTwice) {
  Record r;
  r.addTabValue("PT", "J");
  r.addPlainField("AU", " ");
  r.addPlainField("AU", "Kim, A");
  r.addTabValue("N", "62");
  r.addTabValue("AU", "Park, B; Roe, C");
  r.addPlainField("EM", "a@x");
  r.addPlainField("EM", "b@y");
  TabWriter w({"PT", "AU", "EM", "N"});
  std::string out;
  w.record(r, out);
  EXPECT_EQ(out, "J\tKim, A; Park, B; Roe, C\ta@x; b@y\t62\r\n");
  PlainWriter plain;
  out.clear();
  plain.record(r, out);
  EXPECT_EQ(out, "PT J\nAU Kim, A\nAU Park, B\n   Roe, C\nEM a@x\nEM b@y\nER\n\n");

  // PT twice, and columns named ER or EF: in plain text these would start or end a
  // record, so the types share the one PT line and the others are left out.
  Record types;
  types.addTabValue("TI", "T");
  types.addTabValue("PT", " ");
  types.addTabValue("ER", "x");
  types.addTabValue("PT", "B");
  types.addTabValue("EF", "y");
  types.addTabValue("PT", "J");
  out.clear();
  plain.record(types, out);
  EXPECT_EQ(out, "PT B\n   J\nTI T\nER\n\n");
}

}  // namespace
}  // namespace tav

namespace tav {
namespace {

// A drain takes the output in pieces in the middle of a record: joined, they are the
// bytes written without one.
TEST(ExportWriter, ADrainTakesLongValuesInPieces) {
  Record r;
  r.addTabValue("PT", "J");
  r.addTabValue("AU", "Smith, A; Lee, B; Kim, C");
  r.addTabValue("TI", std::string(100, 'x') + "\t" + std::string(50, 'y'));
  r.addPlainField("AB", std::string(70, 'a'));
  r.continueField(std::string(30, 'b'));
  const std::vector<std::string> tags = {"PT", "AU", "TI", "AB"};
  std::string whole;
  PlainWriter().record(r, whole);
  TabWriter(tags).record(r, whole);

  std::string drained;
  int calls = 0;
  const auto drain = [&](std::string& out) {
    ++calls;
    drained += out;
    out.clear();
  };
  std::string out;
  PlainWriter plain;
  plain.drain().set(16, drain);
  plain.record(r, out);
  TabWriter tab(tags);
  tab.drain().set(16, drain);
  tab.record(r, out);
  EXPECT_EQ(drained + out, whole);
  EXPECT_GT(drained.size(), whole.size() / 2) << "the drain was hardly used";
  EXPECT_GE(calls, 8) << "the plain writer hands on pieces of a value";
}

}  // namespace
}  // namespace tav
