// The start state of the whole process.
#include "table/table_state.h"

#include "console/console_state.h"
#include "table/area_registry.h"
#include "table/dbf_area.h"
#include "table/delim_area.h"

namespace tav {

void tableStateReset() {
  areaRegistryReset();
  dbfDateReset();
  delimCutsReset();
  consoleStateReset();
}

}  // namespace tav
