// The conversion procedure: a bibliographic export in, the record file and column lists out.
#pragma once

#include <array>
#include <string_view>

namespace tav {

// The intro that the run shows before its first key wait, one text for each QOUT; two
// of them end with a blank, which is written.
inline constexpr std::array<std::string_view, 8> kIntroLines = {
    "This routine reads data saved using the \"fast save\" option in WoS.",
    "The data should be saved in the WIN format and the resulting file",
    "should be named \"data.txt\". The routine and the data are in the same ",
    "folder.",
    "",
    "The routine outputs a file \"wos.txt\" in the plain text format of WoS ",
    "and the files au.txt, ti.txt, and so.txt, separately.",
    "",
};

// Runs the whole conversion in the current folder: the intro and key wait, the check
// for data.txt, the export rewrite, the working table, the output files, the close-down.
void TAVRIN();

}  // namespace tav
