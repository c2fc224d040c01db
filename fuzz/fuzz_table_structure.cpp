// Fuzz target: a table file of arbitrary bytes as the structure table of a new table,
// which is then given a record and walked. Its seeds are fuzz_table_file's: both take
// table files, and a structure table is one with four fields of given names.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"
#include "fuzz/table_checks.h"
#include "table/area_registry.h"
#include "table/db_create.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tav;
  using namespace tav::fuzz;
  FuzzRun run;
  run.write("fuzzed.dbf", bytesOf(data, size));
  run([] {
    if (!__DBCREATE(Value("made"), Value("fuzzed"))) return;
    DBAPPEND();
    walkCurrentTable(10);
    DBCLOSEALL();
  });
  return 0;
}
