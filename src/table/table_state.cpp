// The table layer's record of state and its lifetime.
#include "table/table_state.h"

#include "base/base_state.h"
#include "console/console_state.h"

namespace tav {
namespace {

// While it is alive, the records of the layers below are too.
constinit LayerRecord<TableState> record("table");

}  // namespace

TableState& tableState() { return record.get(); }

void tableStateStart() {
  record.drop();
  consoleStateStart();
  record.make();
}

void tableStateEnd() {
  // The areas go first: a table gives its handle back through the file layer, whose
  // record is the base layer's.
  record.drop();
  consoleStateEnd();
}

}  // namespace tav
