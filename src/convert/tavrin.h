// The conversion procedure: a bibliographic export in, the record file and column lists out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// A conversion that ends leaves its summary for the run's last line (runLastLine).
void TAVRIN();

// What a conversion did, for the line the user reads at its end.
struct ConversionSummary {
  std::uint32_t records = 0;
  std::vector<std::string> files;  // the output files written, in order
  // Those not written this run, in order, and of them the ones whose earlier file stays.
  std::vector<std::string> notWritten;
  std::vector<std::string> oldKept;
  // Values longer than their column in the working table, cut to its width.
  std::uint32_t titlesCut = 0;
  std::uint32_t sourcesCut = 0;
  std::uint32_t authorsCut = 0;
};

// "Converted 2 records into ti.txt, ... and wos.txt."; the files not written this run
// and the earlier ones that remain; after any cut, how many of each kind, with the mode
// that keeps complete records.
std::string summaryLine(const ConversionSummary& summary);

// The line after the missing-file message when the folder holds a likely export under
// another name (data.txt.txt, savedrecs*.txt): its name and what to do (for several
// savedrecs*.txt, the complete-records mode, which takes them all). Names are shown
// escaped (textShownName). None otherwise.
std::optional<std::string> missingDataFileHint();

// Exit code of a run whose data.txt is an export in another layout: nothing converted.
inline constexpr int kExitOtherLayout = 2;

// When data.txt holds the service's plain-text layout (its first line begins with FN),
// which the conversion would turn into records of empty fields: the one line that says
// so and what to run instead. None for any other data.txt.
std::optional<std::string> otherLayoutLine();

}  // namespace tav
