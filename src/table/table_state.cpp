// The table layer's record of state and its lifetime.
#include "table/table_state.h"

#include "base/base_state.h"
#include "console/console_state.h"

namespace tav {
namespace {

// The one pointer to the record: at namespace scope, so that no first-use guard runs on
// the way to it. While it is set, the records of the layers below are too.
std::unique_ptr<TableState> record;

}  // namespace

TableState& tableState() {
  if (!record) stateMissing("table");
  return *record;
}

void tableStateStart() {
  record.reset();
  consoleStateStart();
  record = std::make_unique<TableState>();
}

void tableStateEnd() {
  // The areas go first: a table gives its handle back through the file layer, whose
  // record is the base layer's.
  record.reset();
  consoleStateEnd();
}

}  // namespace tav
