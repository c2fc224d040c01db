// Cited references in the service's form, "Surname Initials, Year, Source, V<volume>,
// P<first page>, DOI <doi>", made from the references of Scopus's three layouts.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/journal_abbrev.h"
#include "records/record.h"

namespace tav {

// The parts of a cited reference that both databases give.
struct CitedParts {
  std::string author;  // the first author, "Surname Initials" (initials without dots)
  std::string surname;
  std::string year, source, volume, page, doi;
};

// Reads one Scopus reference of any layout: before 2023 "Ampélas, A., Title (2001)
// Source, 2, pp. 213-238"; from 2023 "Adams S.J., Stone E., Title, Source, 401, pp.
// 390-408, (2023)" (from 2025 "Cheng M.; Xue Y., Title, ..."). The source is the text
// between the title and the numbers; where that could hold a comma, `abbrevs` tells the
// known title (may be null).
CitedParts citedFromScopus(std::string_view ref, const JournalAbbrevs* abbrevs);
// Reads a cited reference of the service's form.
CitedParts citedFromService(std::string_view ref);
// The service's form of the parts: absent parts left out, no author "[Anonymous]", a
// first page that begins with a letter written "p" ("pS16").
std::string citedFormat(const CitedParts& p);
// The key of a cited work: first-author surname (case and accents ignored), year,
// volume, first page; empty without a volume or a page.
std::string citedWorkKey(const CitedParts& p);
// The keys a cited reference of the service's form may have: the service writes some
// first authors with their full given names ("Burton Matt", "Lee Victor R."), so each
// run of leading words of the author stands for the surname in turn.
std::vector<std::string> citedServiceKeys(const CitedParts& p);
// The surname compared without case and accents: Latin-1's and Latin Extended-A's
// accented letters as their base letters, lower case.
std::string citedFoldName(std::string_view name);

// Turns Scopus references into the service's form, knowing the run: the journal
// abbreviations of its service records (see JournalAbbrevs::learn), and the references
// those records cite, so that a work they cite is written exactly as they write it and
// co-citation counts it once.
class CitedReferenceConverter {
 public:
  explicit CitedReferenceConverter(JournalAbbrevs& abbrevs) : abbrevs_(abbrevs) {}
  // Learns from a record of the service: its SO and JI with its J9, and its CR items.
  void learn(const Record& serviceRecord);
  // The service's form of one Scopus reference.
  std::string convert(std::string_view scopusRef) const;

 private:
  JournalAbbrevs& abbrevs_;
  std::unordered_map<std::string, std::string> cited_;  // work key to the service's form
  std::string scratch_;
};

}  // namespace tav
