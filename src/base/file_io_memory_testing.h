// Hooks of the memory backend of the file layer (file_io_memory.cpp): only programs
// linked with that backend (fuzz targets, tests) include this header.
#pragma once

#include <cstdint>

namespace tav {

// Forgets every file, folder and handle and gives the disk its default capacity back:
// only the current folder and the root are left. Handles still held become invalid.
void fsMemoryReset();

// Sets how many bytes all files together may hold; a write beyond it is cut short with
// the disk-full code, as on a full device. Returns the previous capacity.
std::uint64_t fsMemorySetCapacity(std::uint64_t bytes);

}  // namespace tav
