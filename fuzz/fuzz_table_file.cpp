// Fuzz target: a table file of arbitrary bytes, opened, walked, changed and appended to,
// and opened again. fuzz_table_structure takes the same files as structure tables.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"
#include "fuzz/table_checks.h"
#include "table/area_registry.h"
#include "table/field_names.h"
#include "table/work_area.h"

namespace tav::fuzz {
namespace {

// A value of the field's own kind, so that the change reaches the record.
Value sampleFor(const FieldDef& field) {
  if (field.type == FieldType::kNumeric) return Value(7);
  return Value("fuzz");
}

// Opens the table, walks it, changes its first record and appends one; the close writes
// the header and end byte over whatever the file held. A table that opened must open
// again, without any error, with one record more.
void changeAndReopen(FuzzRun& run, std::uint64_t size) {
  if (!DBUSEAREA(Value(), Value(), Value("fuzzed"))) return;
  checkTableFits(size);
  walkCurrentTable(kWalkLimit);
  WorkArea& area = *areaCurrent();
  const std::uint32_t before = area.recCount();
  DBGOTOP();
  if (!DBEOF() && area.fieldCount() > 0) {
    fieldAssign(area.fieldName(0), sampleFor(area.fields()[0]));
  }
  if (!DBAPPEND()) return;
  for (const FieldDef& f : area.fields()) fieldAssign(f.name, sampleFor(f));
  DBCLOSEALL();

  run.failOnError();
  if (!DBUSEAREA(Value(), Value(), Value("fuzzed")))
    finding("a table this run wrote does not open");
  const std::uint32_t after = areaCurrent()->recCount();
  if (after != before + 1) {
    finding("appending one record to " + std::to_string(before) + " left " + std::to_string(after));
  }
  walkCurrentTable(kWalkLimit);
  DBCLOSEALL();
}

}  // namespace
}  // namespace tav::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tav::fuzz;
  FuzzRun run;
  run.write("fuzzed.dbf", bytesOf(data, size));
  run([&run, size] { changeAndReopen(run, size); });
  return 0;
}
