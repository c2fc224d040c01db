// Reading Scopus's CSV export: RFC 4180 rows over the lines of LineDecoder, its columns
// found by name, and each row turned into a record of the service's tags, so that the
// service's writers take it as they take the service's own records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/export_reader.h"
#include "records/record.h"

namespace tav {

// One row of CSV (RFC 4180) read a line at a time: values end at commas outside quotes,
// quotes are taken off and "" read as "; a quoted value may span lines, and each of its
// line ends becomes a blank, as the service's fields hold none. A quote inside an
// unquoted value is taken as it stands.
class CsvRow {
 public:
  // Starts a new row with its first line; true when the row is complete.
  bool first(std::string_view line);
  // Adds the next line to a row whose quoted value is still open; true when complete.
  bool next(std::string_view line);
  // True while a quoted value waits for the next line.
  bool open() const { return inQuotes_; }
  std::size_t size() const { return ends_.size(); }
  // The ith value, blanks around it trimmed.
  std::string_view value(std::size_t i) const;

 private:
  void parse(std::string_view line);

  std::string bytes_;              // the values, one after the other
  std::vector<std::size_t> ends_;  // where each value of bytes_ ends (complete rows)
  std::size_t start_ = 0;          // where the value being read starts
  bool inQuotes_ = false;
};

// True when the first line (byte-order mark already dropped) is a Scopus header: comma-
// separated column names that include Title and at least one of EID, Source title and
// Authors.
bool scopusIsHeader(std::string_view firstLine);

// The tag of a record that holds Scopus's EID, and the prefix its value gets, so that it
// never equals an accession number of the service.
inline constexpr std::string_view kScopusIdPrefix = "SCOPUS:";

// Reads the lines of one Scopus CSV export (the header line first) and hands each row to
// the callback as a record:
//   - a quoted value may span lines: each of its line ends becomes a blank, as the
//     service's fields hold none;
//   - a row whose number of values differs from the header's, or whose quote is never
//     closed, is skipped with a warning naming its first line;
//   - lines that hold nothing are no rows;
//   - columns are found by name (case and surrounding blanks ignored), in any order; a
//     missing column leaves its tags out, unknown columns are dropped.
// The references are kept as Scopus writes them, one per line of the CR field (see
// scopusForEachReference); the run converts them to the service's form (see
// cited_reference.h), as it alone knows the journal abbreviations of the whole run.
class ScopusCsvReader {
 public:
  explicit ScopusCsvReader(RecordCallback onRecord);
  void line(std::string_view text, std::uint64_t lineNumber, bool last = false);
  void finish(std::uint64_t lastLine);
  // Its rows are copies of the lines they came from: nothing to do when the lines move.
  void detach() {}

  std::uint64_t records() const { return records_; }
  // The tags the header's columns give, in the order a record holds them.
  const std::vector<std::string>& tags() const { return tags_; }
  const std::vector<ReadWarning>& warnings() const { return warnings_; }
  std::uint64_t warningCount() const { return warningCount_; }

 private:
  class Row;
  void endRow();
  void header();
  void record();
  void addCorrespondence(std::string_view value);
  void addFundingTexts(const Row& row);
  void addReferences(std::string_view cell);
  void warn(std::uint64_t lineNumber, std::string message);

  RecordCallback onRecord_;
  CsvRow row_;
  std::uint64_t rowLine_ = 0;
  bool headerSeen_ = false;
  std::size_t columns_ = 0;
  std::vector<int> columnOf_;              // per Scopus column kind, its index or -1
  std::vector<std::size_t> fundingTexts_;  // the "Funding Text N" columns, in order
  bool referencesBySemicolon_ = false;     // the 2025 layout: "; " inside a reference too
  Record record_;
  std::string scratch_;
  std::vector<std::string> tags_;
  std::uint64_t records_ = 0;
  std::vector<ReadWarning> warnings_;
  std::uint64_t warningCount_ = 0;
};

// ===== The value rules, for the reader and its tests =====

// One author of Scopus's Authors column in the service's form: "Chen-Lim M.-L." gives
// "Chen-Lim, ML" (the initials' dots, blanks and hyphens removed); a name without
// initials stays as it is.
std::string scopusAuthor(std::string_view name);
// The abstract without the publisher's notice at its end: from the "©" (or "Copyright
// ©") that begins a sentence to the end.
std::string_view scopusAbstract(std::string_view abstract);
// True for initials as Scopus writes them: capitals with dots, hyphens and blanks
// ("M.-L.", "P.F."), also a capital with a small letter ("Th.").
bool scopusIsInitials(std::string_view s);
// The service's document type for Scopus's (case ignored); an unknown one as it stands.
std::string_view scopusDocumentType(std::string_view type);
// The service's publication type: C for conference papers and reviews, B for books and
// book chapters, else J.
std::string_view scopusPublicationType(std::string_view type);

// Calls put(reference) for each reference of a References cell. Before 2025 "; "
// separates references; from 2025 on it separates the authors of one reference too, so a
// reference ends only after its year in parentheses ("(2023); ") or at the cell's end.
template <typename Put>
void scopusForEachReference(std::string_view cell, bool bySemicolon, Put&& put);

// ===== Inline bodies =====

namespace scopus_detail {
// Where the reference that starts at `at` ends in a cell of the 2025 layout: the "; "
// after the next "(YYYY)", or the cell's end.
std::size_t referenceEnd(std::string_view cell, std::size_t at);
}  // namespace scopus_detail

template <typename Put>
void scopusForEachReference(std::string_view cell, bool bySemicolon, Put&& put) {
  if (!bySemicolon) {
    textSplit(cell, "; ", SplitPieces::kTrimmed, put);
    return;
  }
  for (std::size_t at = 0; at < cell.size();) {
    const std::size_t end = scopus_detail::referenceEnd(cell, at);
    const std::string_view ref = textTrimBoth(cell.substr(at, end - at));
    if (!ref.empty()) put(ref);
    at = end == cell.size() ? end : end + 2;
  }
}

}  // namespace tav
