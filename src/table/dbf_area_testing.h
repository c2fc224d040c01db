// Test seam of the table file: a fixed date for header writes. Only tests and fuzz
// targets include this header; the program never does.
#pragma once

#include "table/dbf_area.h"

namespace tav {

// Installs the source of today's date for header writes and returns the previous one
// (nullptr for the local clock); nullptr goes back to the local clock.
using DbfDateSource = DbfDate (*)();
DbfDateSource dbfSetDateSource(DbfDateSource source);

}  // namespace tav
