// The work-area registry: the open tables by area number, the current area, and the
// operations that act on the current area's table (select, open, close, append, move).
//
// Interface used by the conversion procedure:
//   DBSELECTAREA("1"); DBAPPEND(); DBGOTOP(); DBSKIP(1); DBEOF(); DBCLOSEALL();
// Every operation that may raise an error names itself as a call level, so reports list
// it ("Called from DBAPPEND(0)"). Any call that raises an error may throw RunEnd when the
// handler ends the run; the registry stays consistent when it does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/value.h"
#include "table/work_area.h"

namespace tav {

// The current area's table, or nullptr when the current area is empty.
WorkArea* areaCurrent();
// A number that changes whenever the current area, an area's table or a table's fields
// may have changed; a field found by name stays valid while it stays the same.
std::uint64_t areaEpoch();
// Changes the epoch: called by everything that selects, places, frees or redefines.
void areaTouch();
// The table of area n, or nullptr.
WorkArea* areaAt(AreaNumber n);
// The lowest area number from 1 up that holds no table.
AreaNumber areaFirstFree();
// Makes area n current; 0 and 65,535 select the first free area.
void areaSelect(AreaNumber n);
// Puts a new area into the empty area n and returns it.
WorkArea& areaPlace(AreaNumber n, std::unique_ptr<WorkArea> area);
// Closes the table of area n (the record, the header, the commit) and frees the area.
// The area is out of the registry even if the close ends the run.
void areaClose(AreaNumber n);
// Frees area n without writing anything (after a failed open or create).
void areaDiscard(AreaNumber n);
// The area whose alias is name (a-z as upper case), 0 when none.
AreaNumber areaByAlias(std::string_view name);
// The area that a single letter A to K (areas 1 to 11) or M (the first free area)
// designates, either case, trailing blanks ignored; 0 for any other text.
int areaByLetter(std::string_view name);
// Closes every table and makes area 1 current: the start and end of a run, and tests.
void areaReset();

// ===== Operations by name =====

// Selects an area by number, by a text of digits, a letter A to K, "M", or an alias.
// An unknown alias raises BASE/1002 (retry only); the current area then stays.
void DBSELECTAREA(const Value& area);
// The current area number.
int SELECT();
// True when the current area holds a table.
bool USED();
// Opens a table in the current area (closing its table first) or, with newArea true, in
// the first free area. True on success; on failure the area is left empty.
bool DBUSEAREA(const Value& newArea, const Value& driver, const Value& file,
               const Value& alias = {}, const Value& shared = {}, const Value& readOnly = {});
void DBCLOSEAREA();
void DBCLOSEALL();
// Appends a blank record to the current area's table. With no table: DBCMD/2001.
bool DBAPPEND(const Value& unlockAll = {});
void DBGOTOP();
// Moves n records (absent: 1).
void DBSKIP(const Value& n = {});
// EOF is a macro of the C library, so the operation EOF() is spelt DBEOF here.
// Both are true when the current area holds no table.
bool DBEOF();
bool BOF();
// Runs block for every record of the current area's table, from the first to the end.
// With no table: DBCMD/2001 with the operation DBEVAL.
void DBEVAL(const std::function<void()>& block);

}  // namespace tav
