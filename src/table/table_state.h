// The table layer's one record of state, made by the start of a run and dropped by its end.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "table/dbf_area.h"
#include "table/work_area.h"

namespace tav {

// The open tables by area number, and the current area.
struct AreaRegistry {
  AreaNumber current = 1;
  std::map<AreaNumber, std::unique_ptr<WorkArea>> areas;  // ascending area numbers
  bool openedSinceCloseAll = false;
  std::uint64_t epoch = 1;  // see areaEpoch()
};

// The values the last delimited source cut at their field's width, by field.
struct CutCounts {
  std::vector<std::string> names;
  std::vector<std::uint32_t> counts;
};

// Everything the table layer keeps for a run. The conversion procedure above keeps no
// state of its own.
struct TableState {
  AreaRegistry registry;
  DbfDate (*dateSource)() = nullptr;  // today's date for headers; nullptr: the local clock
  CutCounts cuts;
};

// The record of the run. A call before tableStateStart() or after tableStateEnd() ends
// the process (stateMissing).
TableState& tableState();

// Makes fresh records of every layer, the one call that makes a process start over (at a
// run's start, between tests, between inputs of a fuzz target): every area of the old
// record freed without writing anything, then consoleStateStart(), then this layer's
// record: no area, area 1 current, today's date from the local clock, no cut counted.
// REQUIRES what consoleStateStart() requires.
void tableStateStart();
// Frees every area without writing anything, then drops every layer's record
// (consoleStateEnd). REQUIRES what consoleStateStart() requires.
void tableStateEnd();

}  // namespace tav
