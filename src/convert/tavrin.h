// The conversion procedure: a bibliographic export in, the record file and column lists out.
#pragma once

namespace tav {

// Runs the whole conversion in the current folder: the intro and key wait, the check
// for data.txt, the export rewrite, the working table, the output files, the close-down.
void TAVRIN();

}  // namespace tav
