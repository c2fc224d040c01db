// The working table: the rows of the structure table it is made from, and the stage that
// makes it and imports data2.txt into it.
#pragma once

#include <array>
#include <string_view>

#include "base/call_stack.h"
#include "convert/data_file_rewrite.h"

namespace tav {

// One field of the working table as a row of its structure table: name, type letter and
// length (the decimals stay blank).
struct StructureRow {
  std::string_view name;
  std::string_view type;
  int length;
};

// The field widths: the export's columns that the program keeps get room for what the
// service writes there; every other column is carried in two bytes and never read.
constexpr int kTypeWidth = 4;       // PT, the publication type
constexpr int kAuthorsWidth = 999;  // AU
constexpr int kTextWidth = 200;     // TI and SO
constexpr int kUnusedWidth = 2;     // T1 to T7 and T11 to T17

// Column k of data2.txt lands in field k unless the export's tag line names the columns
// of AU, TI and SO elsewhere; then the import's field-name list puts each column in its
// field (importFieldNames). The names are stored as written here; the creation turns
// them to upper case.
inline constexpr std::array<StructureRow, 18> kWorkingTableRows = {{
    {"PT", "c", kTypeWidth},
    {"au", "c", kAuthorsWidth},
    {"t1", "c", kUnusedWidth},
    {"t2", "c", kUnusedWidth},
    {"t3", "c", kUnusedWidth},
    {"t4", "c", kUnusedWidth},
    {"t5", "c", kUnusedWidth},
    {"t6", "c", kUnusedWidth},
    {"t7", "c", kUnusedWidth},
    {"ti", "c", kTextWidth},
    {"t11", "c", kUnusedWidth},
    {"t12", "c", kUnusedWidth},
    {"t13", "c", kUnusedWidth},
    {"t14", "c", kUnusedWidth},
    {"t15", "c", kUnusedWidth},
    {"t16", "c", kUnusedWidth},
    {"t17", "c", kUnusedWidth},
    {"so", "c", kTextWidth},
}};

// temp.dbf with its 18 rows, tavrin.dbf made from it, data2.txt imported into it with the
// layout's field list.
void defineWorkingTable(CallFrame& proc, const DataFileLayout& layout);

}  // namespace tav
