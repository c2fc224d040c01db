// The working table: a structure table of 18 rows, the table made from it, the import.
#include "convert/working_table.h"

#include "table/area_registry.h"
#include "table/db_create.h"
#include "table/delim_area.h"
#include "table/field_names.h"

namespace tav {
namespace {

constexpr int kLineSelect = 58;
constexpr int kLineCreateStructure = 59;
constexpr int kLineCreateWorking = 135;
constexpr int kLineImport = 136;
// A row takes four statements: append, then name, type and length.
constexpr int kLinesPerRow = 4;
constexpr int kLineFirstRow = 61;
// The last row's statements follow one later than the others' step would put them.
constexpr int kLineLastRow = 130;

int rowFirstLine(std::size_t row) {
  return row + 1 < kWorkingTableRows.size() ? kLineFirstRow + kLinesPerRow * static_cast<int>(row)
                                            : kLineLastRow;
}

}  // namespace

void defineWorkingTable(CallFrame& proc, const DataFileLayout& layout) {
  proc.setLine(kLineSelect);
  DBSELECTAREA(Value("1"));
  proc.setLine(kLineCreateStructure);
  __DBCREATE(Value("temp"));
  for (std::size_t r = 0; r < kWorkingTableRows.size(); ++r) {
    const int line = rowFirstLine(r);
    proc.setLine(line);
    DBAPPEND();
    proc.setLine(line + 1);
    fieldAssign("FIELD_NAME", Value(kWorkingTableRows[r].name));
    proc.setLine(line + 2);
    fieldAssign("FIELD_TYPE", Value(kWorkingTableRows[r].type));
    proc.setLine(line + 3);
    fieldAssign("FIELD_LEN", Value(kWorkingTableRows[r].length));
  }
  proc.setLine(kLineCreateWorking);
  __DBCREATE(Value("tavrin"), Value("temp"));
  proc.setLine(kLineImport);
  Array names;
  for (const std::string& name : layout.fields) names.emplace_back(name);
  __DBDELIM(Value(false), Value("data2.txt"), Value(), Value(std::move(names)));
}

}  // namespace tav
