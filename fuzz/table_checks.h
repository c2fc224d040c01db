// Checks the fuzz targets share: walking a table and the layout every open table keeps.
#pragma once

#include <cstdint>

namespace tav::fuzz {

// Records a walk reads at most: past the first few, more records add time, not paths.
constexpr std::uint32_t kWalkLimit = 16;

// Walks the current area's table: every field of up to `limit` records from the first,
// then a few steps back from the end. Returns the records seen going forward.
std::uint32_t walkCurrentTable(std::uint32_t limit);

// An open table's header and records lie within its file: the header length plus the
// record count times the record length is at most the file's size.
void checkTableFits(std::uint64_t fileSize);

}  // namespace tav::fuzz
