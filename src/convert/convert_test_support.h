// Test helpers of the conversion's tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/working_table.h"
#include "table/area_registry.h"
#include "table/field_names.h"

namespace tav {

// The bytes as code units below 256, little-endian: a UTF-16 export of ASCII text,
// without its byte-order mark.
inline std::string utf16Units(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    out += c;
    out += '\0';
  }
  return out;
}

// A tag line of `columns` tags, TAB-separated: the given tags at their 1-based columns,
// X<n> in every other column n.
inline std::string tagLineOf(std::size_t columns,
                             std::initializer_list<std::pair<std::size_t, std::string_view>> at) {
  std::vector<std::string> tags;
  for (std::size_t i = 1; i <= columns; ++i) tags.push_back("X" + std::to_string(i));
  for (const auto& [col, tag] : at) tags[col - 1] = tag;
  std::string line;
  for (std::size_t i = 0; i < tags.size(); ++i) line += (i ? "\t" : "") + tags[i];
  return line;
}

// Appends the working table's 18 structure rows to the structure table of the current
// area, as the conversion does.
inline void fillStructureTable() {
  for (const StructureRow& row : kWorkingTableRows) {
    ASSERT_TRUE(DBAPPEND());
    fieldAssign("FIELD_NAME", Value(row.name));
    fieldAssign("FIELD_TYPE", Value(row.type));
    fieldAssign("FIELD_LEN", Value(row.length));
  }
}

}  // namespace tav
