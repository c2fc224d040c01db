// Merging the service's records with Scopus's: duplicates across the two databases found
// by DOI or by title, first author and year; the service's copy kept and filled from the
// Scopus copy; Scopus's references written in the service's form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/cited_reference.h"
#include "records/journal_abbrev.h"
#include "records/record.h"

namespace tav {

// How the merge ended, for the report.
struct MergeCounts {
  std::uint64_t byId = 0;     // same UT within the service's files, same EID within Scopus's
  std::uint64_t byDoi = 0;    // same DOI (within the service's files: a record without UT)
  std::uint64_t byTitle = 0;  // same title, first author and year, across the databases
  std::uint64_t filled = 0;   // service records given tags from their Scopus copy
  std::uint64_t referencesConverted = 0;
  std::uint64_t dropped() const { return byId + byDoi + byTitle; }
};

// The merge reads the inputs in passes, each in the same order, every record given:
//   1. learn(): keys of every record, the journal pairs and the cited references of the
//      service's records; then decide();
//   2. (when fillsNeeded()) collect(): the Scopus copies that fill a service record;
//   3. next(): the record to write, or null for a dropped duplicate.
// Each pass starts each file with startFile(). Memory: per record its keys, and the tags
// a Scopus copy fills in.
class RecordMerge {
 public:
  // across: the run holds both databases' records (else only identifiers are kept).
  RecordMerge(bool keepDuplicates, bool across);

  void startFile(std::size_t file, bool fromScopus);
  void learn(const Record& r);
  void decide();
  bool fillsNeeded() const { return fillsNeeded_; }
  void collect(const Record& r);
  const Record* next(const Record& r);
  // What the last next() that returned null dropped the record for.
  struct Drop {
    DuplicateBy by;
    std::string_view keptId;  // the UT (EID) of the record kept in its place, as given
    std::size_t keptFile;     // the file that record came from, as startFile() named it
    std::uint64_t keptLine;   // and its line there
  };
  Drop lastDrop() const;

  const MergeCounts& counts() const { return counts_; }

 private:
  struct Keys {
    std::string id;     // UT (EID for Scopus), trimmed
    std::string doi;    // see recordDoiKey
    std::string title;  // see mergeTitleKey
    std::string surname;
    std::uint64_t line = 0;
    int year = 0;
    bool scopus = false;
  };
  // A dropped record's match: the record kept in its place, and how it was found.
  struct Kept {
    std::uint64_t record;
    DuplicateBy by;
  };
  struct Fill {
    std::string tag;
    std::string text;
    FieldSource source;
  };

  void decideWithin();
  void decideAcross();
  void drop(std::uint64_t i, DuplicateBy by, std::uint64_t kept);
  // The service record that the record i, a Scopus copy, fills; null for any other.
  const std::uint64_t* donorFor(std::uint64_t i) const;
  // counted: the references count as converted (they are written).
  void convert(const Record& r, Record& out, bool counted);
  void fill(const Record& r, std::uint64_t at, Record& out);

  bool keepDuplicates_;
  bool across_;
  std::vector<std::uint64_t> fileStart_;
  bool fromScopus_ = false;
  std::uint64_t at_ = 0;  // the record the pass is at
  std::vector<Keys> keys_;
  std::vector<bool> dropped_;                        // per record, once decided
  std::unordered_map<std::uint64_t, Kept> keptFor_;  // per dropped record
  bool fillsNeeded_ = false;  // a Scopus copy of a service record was dropped
  std::uint64_t lastDropped_ = 0;
  std::unordered_map<std::uint64_t, std::vector<Fill>> fills_;  // per service record
  JournalAbbrevs abbrevs_;
  CitedReferenceConverter converter_{abbrevs_};
  Record out_;
  std::string scratch_;
  MergeCounts counts_;
};

// A title as duplicates compare it: letters and digits only, accents and case ignored,
// markup such as <i> and <SUP> removed.
std::string mergeTitleKey(std::string_view title);
// True when two first-author surnames are the same (accents and case ignored), or one is
// a part of the other's hyphenated name ("Monroe-White" and "White").
bool mergeSameSurname(std::string_view a, std::string_view b);

}  // namespace tav
