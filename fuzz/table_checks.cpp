// Checks the fuzz targets share.
#include "fuzz/table_checks.h"

#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "table/area_registry.h"
#include "table/field_names.h"

namespace tav::fuzz {

std::uint32_t walkCurrentTable(std::uint32_t limit) {
  WorkArea* area = areaCurrent();
  if (area == nullptr) return 0;
  // Found by name once, as a pass over a table does: a wide table would otherwise spend
  // the walk comparing names.
  std::vector<std::string> names;
  names.reserve(area->fieldCount());
  for (std::size_t i = 0; i < area->fieldCount(); ++i) names.push_back(area->fieldName(i));
  std::vector<FieldRef> fields(names.begin(), names.end());
  std::uint32_t seen = 0;
  // The limit is tested before each read, so a walk stopped by it has already skipped once more:
  // with 20 records and a limit of 16, it ends on record 17.
  for (DBGOTOP(); !DBEOF() && seen < limit; DBSKIP(Value(1)), ++seen) {
    for (FieldRef& field : fields) fieldGet(field);
  }
  // Starts from wherever the forward loop stopped, which is the end of the table only if the limit
  // did not cut it short.
  for (int back = 0; back < 3 && !BOF(); ++back) {
    DBSKIP(Value(-1));
    if (area->fieldCount() > 0) fieldGet(area->fieldName(0));
  }
  return seen;
}

void checkTableFits(std::uint64_t fileSize) {
  const WorkArea* area = areaCurrent();
  if (area == nullptr) return;
  const auto headerLen = static_cast<std::uint64_t>(area->info(AreaInfo::kHeaderLength).integer());
  // The count is widened before multiplying, so a huge count from a damaged header cannot wrap in
  // 32 bits and appear to fit. For example, a 98-byte header and 100 records of 50 bytes end at
  // 5098, which a 5098-byte file just satisfies.
  const std::uint64_t end = headerLen + std::uint64_t{area->recCount()} * area->recordLength();
  if (end > fileSize) {
    finding("table of " + std::to_string(area->recCount()) + " records of " +
            std::to_string(area->recordLength()) + " bytes after a header of " +
            std::to_string(headerLen) + " ends past its file of " + std::to_string(fileSize));
  }
}

}  // namespace tav::fuzz
