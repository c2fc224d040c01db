// The column lists and the record file, each written by one pass over the working table.
#pragma once

#include <string>
#include <vector>

#include "base/call_stack.h"

namespace tav {

// ti.txt, so.txt, au.txt and wos.txt from the working table; returns the names of those
// that could be created, in the order written.
std::vector<std::string> writeOutputs(CallFrame& proc);

}  // namespace tav
