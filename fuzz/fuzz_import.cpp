// Fuzz target: the delimited import of arbitrary bytes into tables of a few layouts, with
// each delimiter choice and with and without a field-name list; the table it leaves must
// open again without error, with the records the import reported.
#include <cstddef>
#include <cstdint>

#include "fuzz/harness.h"
#include "fuzz/table_checks.h"
#include "table/area_registry.h"
#include "table/db_create.h"
#include "table/delim_area.h"
#include "table/work_area.h"

namespace tav::fuzz {
namespace {

Value row(const char* name, const char* type, int length, int decimals) {
  return Value(Array{Value(name), Value(type), Value(length), Value(decimals)});
}

// The layouts a byte of the input chooses from: one text field, texts and numbers mixed,
// numbers only, and a wide record like the working table's.
const Value& layout(unsigned choice) {
  // Made once, since arrays are never changed: under the address checks each
  // allocation an input makes costs it time.
  static const Value kLayouts[] = {
      Value(Array{row("A", "C", 10, 0)}),
      Value(Array{row("A", "C", 4, 0), row("N", "N", 7, 2), row("B", "C", 1, 0),
                  row("M", "N", 3, 0)}),
      Value(Array{row("X", "N", 20, 5), row("Y", "N", 1, 0), row("Z", "N", 10, 0)}),
      Value(Array{row("PT", "C", 4, 0), row("AU", "C", 999, 0), row("T1", "C", 2, 0),
                  row("TI", "C", 200, 0), row("SO", "C", 200, 0)}),
  };
  return kLayouts[choice % 4];
}

const Value& delimiter(unsigned choice) {
  static const Value kDelimiters[] = {
      Value(), Value("BLANK"), Value("pipe"), Value("TAB"), Value("'"),
      Value(Array{Value("|"), Value(";")}),
  };
  return kDelimiters[choice % 6];
}

// No list, a list in the table's order, and one that names fields backwards, twice, or
// not at all.
const Value& fieldList(unsigned choice) {
  static const Value kLists[] = {
      Value(),
      Value(Array{}),
      Value(Array{Value("M"), Value("so"), Value("A"), Value("A"), Value("NONE")}),
  };
  return kLists[choice % 3];
}

}  // namespace
}  // namespace tav::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tav;
  using namespace tav::fuzz;
  if (size == 0) return 0;
  const unsigned choice = data[0];
  FuzzRun run;
  run.write("in.txt", bytesOf(data + 1, size - 1));
  run([&] {
    if (!DBCREATE(Value("t"), layout(choice), Value(), Value(false))) return;
    __DBDELIM(Value(false), Value("in.txt"), delimiter(choice / 4), fieldList(choice / 24));
    const std::uint32_t imported = areaCurrent()->recCount();
    DBCLOSEALL();

    run.failOnError();
    if (!DBUSEAREA(Value(), Value(), Value("t"))) finding("the imported table does not open");
    if (areaCurrent()->recCount() != imported) {
      finding("the import counted " + std::to_string(imported) + " records, the table holds " +
              std::to_string(areaCurrent()->recCount()));
    }
    walkCurrentTable(kWalkLimit);
    DBCLOSEALL();
  });
  return 0;
}
