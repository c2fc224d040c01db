// The working table: a structure table of 18 rows, the table made from it, the import.
#include <array>

#include "convert/stages.h"
#include "table/db_create.h"
#include "table/delim_area.h"
#include "table/work_area.h"

namespace tav {
namespace {

struct StructureRow {
  std::string_view name;
  std::string_view type;
  int length;
};

// Column k of data2.txt lands in field k. The names are stored as written here; the
// creation turns them to upper case.
constexpr std::array<StructureRow, 18> kRows = {{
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

constexpr int kLineSelect = 58;
constexpr int kLineCreateStructure = 59;
constexpr int kLineCreateWorking = 135;
constexpr int kLineImport = 136;

// Rows 1 to 17 take four statement numbers each from 61; the last row's numbers
// follow one later, at 130.
int rowFirstLine(std::size_t row) {
  return row + 1 < kRows.size() ? 61 + 4 * static_cast<int>(row) : 130;
}

}  // namespace

void defineWorkingTable(CallFrame& proc) {
  proc.setLine(kLineSelect);
  DBSELECTAREA(Value("1"));
  proc.setLine(kLineCreateStructure);
  __DBCREATE(Value("temp"));
  for (std::size_t r = 0; r < kRows.size(); ++r) {
    const int line = rowFirstLine(r);
    proc.setLine(line);
    DBAPPEND();
    proc.setLine(line + 1);
    fieldAssign("FIELD_NAME", Value(kRows[r].name));
    proc.setLine(line + 2);
    fieldAssign("FIELD_TYPE", Value(kRows[r].type));
    proc.setLine(line + 3);
    fieldAssign("FIELD_LEN", Value(kRows[r].length));
  }
  proc.setLine(kLineCreateWorking);
  __DBCREATE(Value("tavrin"), Value("temp"));
  proc.setLine(kLineImport);
  __DBDELIM(Value(false), Value("data2.txt"), Value(), Value(Array{}));
}

}  // namespace tav
