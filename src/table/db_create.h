// Creating tables: from a structure array (DBCREATE) and from a structure table (__DBCREATE).
//
// A structure array is a list of rows {name, type, length, decimals}; only the type's
// first character counts ('C' character, 'N' numeric). A structure table has the four
// fields FIELD_NAME (C 10), FIELD_TYPE (C 1), FIELD_LEN (N 3) and FIELD_DEC (N 3), one
// record per field of the table to be made. The conversion calls
//   __DBCREATE("temp");            // an empty structure table, open in the current area
//   __DBCREATE("tavrin", "temp");  // a table made from its rows, open in its place
#pragma once

#include "base/value.h"

namespace tav {

// The structure array of a structure table's own four fields.
Array dbStructureOfStructure();

// Creates a table from the rows of the source structure table, or an empty structure
// table when the source is absent or blank. The current area's table is closed first
// unless newArea is true. Returns true when a table is open in the current area after.
// A creation error settled with a default leaves the area empty and returns false.
bool __DBCREATE(const Value& file, const Value& source = {}, const Value& driver = {},
                const Value& newArea = {}, const Value& alias = {}, const Value& codePage = {},
                const Value& connection = {});

// Creates the table file from the structure array and opens it: in the current area when
// keepOpen is logical false, in the first free area when it is true; any other keepOpen
// closes it again. True when the table was created. DBCMD/1014 (neither retry nor
// default) for a bad argument, an unknown type, a numeric width above 255, a length of 0
// or a structure without rows; DBCMD/1015 for an unknown driver.
bool DBCREATE(const Value& file, const Value& structure, const Value& driver = {},
              const Value& keepOpen = {}, const Value& alias = {}, const Value& delimiter = {},
              const Value& codePage = {}, const Value& connection = {});

}  // namespace tav
