// The column lists and the record file, each written by one pass over the working table.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/call_stack.h"

namespace tav {

// The output files, in the order they are written.
inline constexpr std::array<std::string_view, 4> kOutputFiles = {"ti.txt", "so.txt", "au.txt",
                                                                 "wos.txt"};

// ti.txt, so.txt, au.txt and wos.txt from the working table; returns the names of those
// that could be created, in the order written.
std::vector<std::string> writeOutputs(CallFrame& proc);

}  // namespace tav
