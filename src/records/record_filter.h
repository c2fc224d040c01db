// Which records of a merged corpus go into the output: a span of years, document types,
// languages and the tags a record must hold. Each filter names the reason it gives for a
// record it removes, so that the report and the list of dropped records can say why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "records/record.h"

namespace tav {

// Publication years from..to, both included; an open end is the lowest or highest year.
struct YearSpan {
  int from = 0;
  int to = 9999;
};

// The filters of one run. Every list is compared without ASCII case; a record must pass
// every filter that is set.
struct RecordFilters {
  std::optional<YearSpan> years;
  std::vector<std::string> types;      // DT: one of the record's "; "-separated types
  std::vector<std::string> languages;  // LA: likewise
  std::vector<std::string> withTags;   // tags the record must hold a value in
  bool any() const { return years || !types.empty() || !languages.empty() || !withTags.empty(); }
};

// Why a record is not written, in the order the filters apply.
enum class FilterReason : std::uint8_t { kKept, kYear, kType, kLanguage, kWithout };

struct FilterVerdict {
  FilterReason reason = FilterReason::kKept;
  std::string_view tag;  // kWithout: the tag the record lacks (a view into the filters)
  bool noYear = false;   // kept although the years filter could find no year in it
};

// Applies the filters in the order years, types, languages, tags held; the first that
// removes the record gives the reason. A record whose year cannot be told (see
// recordYear) passes the years filter, with noYear set, so that it is never dropped in
// silence.
FilterVerdict filterRecord(const RecordFilters& filters, const Record& r);

// The record's publication year: PY; for a record published early, without PY, the year
// of EA (early access, "MAR 2021") or else of DA ("2021-03-04"): the first run of four
// digits that reads 1000 to 2999. Empty when none holds one.
std::optional<int> recordYear(const Record& r);

// "2010-2020", "2015-" (from 2015 on), "-2019" (up to 2019) or "2020" (that year alone).
// Empty for anything else, a span that ends before it begins included.
std::optional<YearSpan> filterParseYears(std::string_view text);

// The comma-separated names of an option ("Article,Review"), each trimmed; empty names
// are dropped.
std::vector<std::string> filterParseList(std::string_view text);

// The report's words for a reason: "year", "type", "language", "without CR".
std::string filterReasonName(const FilterVerdict& v);

// The document types and languages the inputs hold, each once whatever its case, in the
// order first met; used to refuse a filter value that no record could match. Only the
// fields that the filters name values of are looked at, and only until every name they
// want has been met: from then on nothing is refused, and a record costs nothing.
class FilterVocabulary {
 public:
  explicit FilterVocabulary(const RecordFilters& f);
  void add(const Record& r);
  // The names of `wanted` that no record holds.
  std::vector<std::string> unknownTypes(const RecordFilters& f) const;
  std::vector<std::string> unknownLanguages(const RecordFilters& f) const;
  // "Article, Review, Proceedings Paper": the names met, for the refusal's line.
  std::string typesMet() const { return joined(types_.names); }
  std::string languagesMet() const { return joined(languages_.names); }

 private:
  struct Names {
    std::unordered_set<std::string> unmet;  // the wanted names not met yet, in upper case
    std::vector<std::string> names;
    std::unordered_map<std::string, std::size_t> byLower;
  };
  static void addItems(Names& set, const Record& r, std::string_view tag);
  static std::vector<std::string> unknown(const Names& set, const std::vector<std::string>& want);
  static std::string joined(const std::vector<std::string>& names);

  Names types_;
  Names languages_;
};

}  // namespace tav
