// Filters of a merged corpus: years, document types, languages and tags held.
#include "records/record_filter.h"

#include <algorithm>
#include <charconv>

#include "base/text.h"

namespace tav {
namespace {

// The value of the record's first field with this tag that holds more than blanks.
std::string_view valueOf(const Record& r, std::string_view tag) {
  // The result is a view of the record's own text, so it is good only until the record changes.
  // Empty means no field with this tag has a value, and callers test for just that.
  RecordField f{};
  return r.findValue(tag, f) ? f.text : std::string_view();
}

// Calls put on each "; "-separated item of a field's value, trimmed; plain-text lines
// count as separators too, as a long DT may be continued on the next line.
template <typename Put>
void forEachItem(std::string_view value, Put&& put) {
  // Lines are split first, then each line at ";" alone, so "Article;Review" comes apart as
  // "Article; Review" does; trimming takes the blanks off.
  textSplit(value, "\n", SplitPieces::kTrimmed,
            [&](std::string_view line) { textSplit(line, ";", SplitPieces::kTrimmed, put); });
}

// True when one of the value's items equals one of the names.
bool holdsOneOf(std::string_view value, const std::vector<std::string>& names) {
  bool found = false;
  forEachItem(value, [&](std::string_view item) {
    // The split runs to its end, so once found is set the short circuit spares the remaining
    // comparisons. A value without items leaves it false.
    for (const std::string& name : names) found = found || textSameNoCase(item, name);
  });
  return found;
}

// The year in a date-like value: the first run of exactly four digits from 1000 to 2999.
std::optional<int> yearIn(std::string_view value) {
  for (std::size_t at = 0; at < value.size();) {
    if (value[at] < '0' || value[at] > '9') {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < value.size() && value[end] >= '0' && value[end] <= '9') ++end;
    // The first digit alone keeps the year within 1000 to 2999. In "MAR 2021" the run goes from 4
    // to 8 and gives 2021.
    if (end - at == 4 && (value[at] == '1' || value[at] == '2')) {
      int year = 0;
      std::from_chars(value.data() + at, value.data() + end, year);
      return year;
    }
    // The whole run is skipped, not one digit: otherwise "12021" would yield 2021 from its tail.
    at = end;
  }
  return std::nullopt;
}

// A year of "2010-2020" and its kin: four digits and nothing else.
std::optional<int> parseYear(std::string_view text) {
  text = textTrimBoth(text);
  int year = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
  // Each test refuses something different: ec text without a leading number, end a tail as in
  // "202a", and the size a number such as 999 or 20200.
  if (ec != std::errc() || end != text.data() + text.size() || text.size() != 4) {
    return std::nullopt;
  }
  return year;
}

}  // namespace

std::optional<int> recordYear(const Record& r) {
  for (const std::string_view tag : {"PY", "EA", "DA"}) {
    // A tag whose value holds no usable year does not end the search: PY "in press" still lets EA
    // or DA answer.
    if (const std::optional<int> year = yearIn(valueOf(r, tag))) return year;
  }
  return std::nullopt;
}

FilterVerdict filterRecord(const RecordFilters& filters, const Record& r) {
  FilterVerdict v;
  if (filters.years) {
    if (const std::optional<int> year = recordYear(r)) {
      if (*year < filters.years->from || *year > filters.years->to) {
        v.reason = FilterReason::kYear;
        return v;
      }
    } else {
      // The later filters still run, so a verdict may carry noYear together with another reason
      // for removal.
      v.noYear = true;
    }
  }
  // An empty list means the filter is off. With it on, a record without a DT value has no item to
  // match and is removed.
  if (!filters.types.empty() && !holdsOneOf(valueOf(r, "DT"), filters.types)) {
    v.reason = FilterReason::kType;
    return v;
  }
  if (!filters.languages.empty() && !holdsOneOf(valueOf(r, "LA"), filters.languages)) {
    v.reason = FilterReason::kLanguage;
    return v;
  }
  for (const std::string& tag : filters.withTags) {
    if (valueOf(r, tag).empty()) {
      v.reason = FilterReason::kWithout;
      // The loop takes tag by reference because the verdict keeps a view of it; filters must
      // outlive the verdict.
      v.tag = tag;
      return v;
    }
  }
  return v;
}

std::optional<YearSpan> filterParseYears(std::string_view text) {
  text = textTrimBoth(text);
  YearSpan span;
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    const std::optional<int> year = parseYear(text);
    if (!year) return std::nullopt;
    span.from = span.to = *year;
    return span;
  }
  const std::string_view from = text.substr(0, dash);
  const std::string_view to = text.substr(dash + 1);
  // A lone "-" would otherwise pass as the default span, 0 to 9999.
  if (textTrimBoth(from).empty() && textTrimBoth(to).empty()) return std::nullopt;
  if (!textTrimBoth(from).empty()) {
    const std::optional<int> year = parseYear(from);
    if (!year) return std::nullopt;
    span.from = *year;
  }
  if (!textTrimBoth(to).empty()) {
    const std::optional<int> year = parseYear(to);
    if (!year) return std::nullopt;
    span.to = *year;
  }
  // This also refuses "2010--123", whose second half reads as -123.
  if (span.to < span.from) return std::nullopt;
  return span;
}

std::vector<std::string> filterParseList(std::string_view text) {
  std::vector<std::string> names;
  // Text with no names gives an empty list, which filterRecord takes as a filter not set.
  textSplit(text, ",", SplitPieces::kTrimmed,
            [&](std::string_view name) { names.emplace_back(name); });
  return names;
}

std::string filterReasonName(const FilterVerdict& v) {
  switch (v.reason) {
    case FilterReason::kYear:
      return "year";
    case FilterReason::kType:
      return "type";
    case FilterReason::kLanguage:
      return "language";
    case FilterReason::kWithout:
      return "without " + std::string(v.tag);
    case FilterReason::kKept:
      break;
  }
  return "kept";
}

// ===== FilterVocabulary =====

FilterVocabulary::FilterVocabulary(const RecordFilters& f) {
  for (const std::string& name : f.types) types_.unmet.insert(textUpper(name));
  for (const std::string& name : f.languages) languages_.unmet.insert(textUpper(name));
}

void FilterVocabulary::add(const Record& r) {
  // A filter that names nothing starts with unmet empty, so its field is never read.
  if (!types_.unmet.empty()) addItems(types_, r, "DT");
  if (!languages_.unmet.empty()) addItems(languages_, r, "LA");
}

void FilterVocabulary::addItems(Names& set, const Record& r, std::string_view tag) {
  forEachItem(valueOf(r, tag), [&](std::string_view item) {
    // Nearly every record repeats a name met as it stands: found so, it costs no copy.
    if (std::find(set.names.begin(), set.names.end(), item) != set.names.end()) return;
    std::string upper = textUpper(item);
    // The erase must come before the next line, which may move upper away.
    set.unmet.erase(upper);
    // Keys are in upper case, as unknown() looks them up. After "Article", the spelling "ARTICLE"
    // gets this far but finds its key taken, so names keeps the first spelling.
    if (set.byLower.try_emplace(std::move(upper), set.names.size()).second) {
      set.names.emplace_back(item);
    }
  });
}

std::vector<std::string> FilterVocabulary::unknown(const Names& set,
                                                   const std::vector<std::string>& want) {
  std::vector<std::string> out;
  for (const std::string& name : want) {
    // Pass the filters the vocabulary was built with: collecting stops once their names are met,
    // so another name could be reported although a record holds it.
    if (!set.byLower.contains(textUpper(name))) out.push_back(name);
  }
  return out;
}

std::vector<std::string> FilterVocabulary::unknownTypes(const RecordFilters& f) const {
  return unknown(types_, f.types);
}

std::vector<std::string> FilterVocabulary::unknownLanguages(const RecordFilters& f) const {
  return unknown(languages_, f.languages);
}

std::string FilterVocabulary::joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out.empty() ? "none" : out;
}

}  // namespace tav
