// The program's entry: start the run-time, run the conversion, end the run.
#include <exception>

#include "base/error.h"
#include "console/run.h"
#include "convert/tavrin.h"
#include "table/area_registry.h"

namespace {

void closeAllTables() { tav::DBCLOSEALL(); }

}  // namespace

// The command line is handed to no one: the conversion reads no argument.
int main() {
  tav::runStart();
  tav::runOnCloseTables(closeAllTables);
  try {
    tav::TAVRIN();
  } catch (const tav::RunEnd&) {
    // Quit or cancel: every level has returned; the normal end follows.
  } catch (const std::exception& e) {
    tav::errFatal(9999, e.what());
  } catch (...) {
    tav::errFatal(9999, "unexpected failure");
  }
  return tav::runEnd();
}
