// Test hooks of the file layer: failures on demand and commits skipped. Only tests, fuzz
// targets and benchmarks call them; the file layer's files that define them (file_io.cpp and the
// file_find backends) include this header for their declarations.
#pragma once

#include <string_view>

namespace tav {

// The next file-layer call that reaches the system fails with this Windows-numbered
// code instead (0 clears it). A fresh record of the base layer has none armed.
void fsFailNextCall(int code);

// With true, fsCommit succeeds without asking the system to write anything to the
// device: files that live for one run of a fuzz target need no durability, and a
// commit per table close would bound its speed. For the run; returns the previous choice.
bool fsSetCommitsSkipped(bool skipped);

// Makes the folder, with every folder above it that is missing, where the file layer
// keeps its files: on the host's disk, or in the memory backend's store. True when the
// folder is there afterwards.
bool fsMakeFolder(std::string_view name);

}  // namespace tav
