// Tests of the export formats' rules: tags, orders, kinds of fields, values.
#include "base/export_format.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tav {
namespace {

using Strings = std::vector<std::string>;

TEST(ExportFormat, TellsTheServicesTagsFromTheTagsOfATagLine) {
  const struct {
    std::string tag;
    bool service, writable, tagLine;
  } cases[] = {
      {"PT", true, true, true},
      {"C1", true, true, true},
      {"Z9", true, true, true},
      {"99", true, true, true},
      {"ER", true, false, true},
      {"EF", true, false, true},
      {"pt", false, false, true},
      {"Pt", false, false, true},
      {"A", false, false, true},
      {"ABCD", false, false, true},
      {"ABCDE", false, false, false},
      {"Title", false, false, false},
      {"A-", false, false, false},
      {"A ", false, false, false},
      {"", false, false, false},
      {"\xC3\x89T", false, false, false},
      {std::string("P\0", 2), false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exportIsTag(c.tag), c.service) << c.tag;
    EXPECT_EQ(exportPlainWritable(c.tag), c.writable) << c.tag;
    EXPECT_EQ(exportIsTabTag(c.tag), c.tagLine) << c.tag;
    EXPECT_EQ(exportTagSlot(c.tag) != kExportNoTagSlot, c.service) << c.tag;
  }
}

TEST(ExportFormat, GivesEveryTagOfTheServiceASlotOfItsOwn) {
  const std::string bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::set<std::size_t> slots;
  for (const char a : bytes) {
    for (const char b : bytes) {
      const std::size_t slot = exportTagSlot(std::string{a, b});
      EXPECT_LT(slot, kExportTagSlots) << a << b;
      slots.insert(slot);
    }
  }
  EXPECT_EQ(slots.size(), kExportTagSlots);
}

TEST(ExportFormat, TheCoreCollectionOrderHoldsEachTagOfTheServiceOnce) {
  std::set<std::string_view> seen;
  for (const std::string_view tag : kExportTagOrder) {
    EXPECT_TRUE(exportPlainWritable(tag)) << tag;
    EXPECT_TRUE(seen.insert(tag).second) << tag << " stands twice";
  }
  EXPECT_EQ(kExportTagOrder.front(), "PT");
  EXPECT_EQ(kExportTagOrder.back(), "UT");
}

TEST(ExportFormat, PlainTextHasTheEditorsAfterTheLastFullNames) {
  const struct {
    Strings tags;
    std::vector<std::size_t> order;
  } cases[] = {
      {{}, {}},
      {{"PT", "AU", "BE", "AF", "TI"}, {0, 1, 3, 2, 4}},
      {{"BE", "AF", "BE", "BF", "TI"}, {1, 3, 0, 2, 4}},
      {{"PT", "BE", "TI"}, {0, 1, 2}},
      {{"AF", "BE", "TI"}, {0, 1, 2}},
      {{"BE", "BF"}, {1, 0}},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> order = {99};
    exportPlainOrder(
        c.tags.size(), [&](std::size_t i) { return std::string_view(c.tags[i]); }, order);
    EXPECT_EQ(order, c.order) << ::testing::PrintToString(c.tags);
  }
}

TEST(ExportFormat, KindsOfFields) {
  const struct {
    std::string_view tag;
    FieldKind kind;
  } cases[] = {
      {"AU", FieldKind::kItems},     {"AF", FieldKind::kItems}, {"BA", FieldKind::kItems},
      {"BF", FieldKind::kItems},     {"BE", FieldKind::kItems}, {"CR", FieldKind::kItems},
      {"C1", FieldKind::kAddresses}, {"C3", FieldKind::kText},  {"TI", FieldKind::kText},
      {"au", FieldKind::kText},      {"", FieldKind::kText},
  };
  for (const auto& c : cases) EXPECT_EQ(exportFieldKind(c.tag), c.kind) << c.tag;
}

TEST(ExportFormat, PlainFieldLines) {
  const struct {
    std::string_view line;
    bool field;
  } cases[] = {
      {"AU Smith, J", true}, {"ER", true},         {"A1 x", true},    {"FN Clarivate", true},
      {"AUSmith", false},    {"au Smith", false},  {"   Lee", false}, {"A", false},
      {"", false},           {"AU\tSmith", false},
  };
  for (const auto& c : cases) EXPECT_EQ(exportIsPlainFieldLine(c.line), c.field) << c.line;
}

TEST(ExportFormat, SplitsATabLineIntoValuesAndATagLineIntoTags) {
  const struct {
    std::string_view line;
    Strings values, tags;
  } cases[] = {
      {"", {""}, {""}},
      {"PT", {"PT"}, {"PT"}},
      {"PT\tAU", {"PT", "AU"}, {"PT", "AU"}},
      {"\t", {"", ""}, {"", ""}},
      {" PT \t AU\t", {" PT ", " AU", ""}, {"PT", "AU", ""}},
      {"J\t\t x; y \t", {"J", "", " x; y ", ""}, {"J", "", "x; y", ""}},
  };
  for (const auto& c : cases) {
    Strings values, tags;
    exportForEachValue(c.line, [&](std::string_view v) { values.emplace_back(v); });
    exportForEachTag(c.line, [&](std::string_view t) { tags.emplace_back(t); });
    EXPECT_EQ(values, c.values) << c.line;
    EXPECT_EQ(tags, c.tags) << c.line;
  }
}

}  // namespace
}  // namespace tav
