// The working table: the rows of the structure table it is made from, and the stage that
// makes it and imports data2.txt into it.
#pragma once

#include <array>
#include <string_view>

#include "base/call_stack.h"
#include "convert/export_rewrite.h"

namespace tav {

// One field of the working table as a row of its structure table: name, type letter and
// length (the decimals stay blank).
struct StructureRow {
  std::string_view name;
  std::string_view type;
  int length;
};

// Column k of data2.txt lands in field k. The names are stored as written here; the
// creation turns them to upper case.
inline constexpr std::array<StructureRow, 18> kWorkingTableRows = {{
    {"PT", "c", 4},
    {"au", "c", 999},
    {"t1", "c", 2},
    {"t2", "c", 2},
    {"t3", "c", 2},
    {"t4", "c", 2},
    {"t5", "c", 2},
    {"t6", "c", 2},
    {"t7", "c", 2},
    {"ti", "c", 200},
    {"t11", "c", 2},
    {"t12", "c", 2},
    {"t13", "c", 2},
    {"t14", "c", 2},
    {"t15", "c", 2},
    {"t16", "c", 2},
    {"t17", "c", 2},
    {"so", "c", 200},
}};

// temp.dbf with its 18 rows, tavrin.dbf made from it, data2.txt imported into it with the
// layout's field list.
void defineWorkingTable(CallFrame& proc, const ExportLayout& layout);

}  // namespace tav
