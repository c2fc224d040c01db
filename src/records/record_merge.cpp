// Merging the service's records with Scopus's.
#include "records/record_merge.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "base/text.h"
#include "records/scopus_csv.h"

namespace tav {
namespace {

std::string lowered(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : textTrimBoth(s)) out += textLowerByte(c);
  return out;
}

std::string_view fieldText(const Record& r, std::string_view tag) {
  RecordField f{};
  return r.find(tag, f) ? textTrimBoth(f.text) : std::string_view();
}

// The first author's surname: the first AU item up to its comma.
std::string firstSurname(const Record& r) {
  RecordField f{};
  if (!r.find("AU", f)) return {};
  std::string scratch, first;
  recordForEachLine(f, scratch, [&](std::string_view item) {
    if (first.empty()) first = textTrimBoth(item.substr(0, item.find(',')));
  });
  return first;
}

int yearOf(const Record& r) {
  const std::string_view y = fieldText(r, "PY");
  int year = 0;
  std::from_chars(y.data(), y.data() + y.size(), year);
  return year;
}

// Adds a field as it came: a tab value, or plain lines.
void addField(Record& out, std::string_view tag, std::string_view text, FieldSource source) {
  if (source != FieldSource::kPlainLines) {
    out.addTabValue(tag, text);
  } else {
    out.addPlainField(tag, text);
  }
}

bool isMarkupName(std::string_view s) {
  if (s.starts_with('/')) s.remove_prefix(1);
  if (s.empty() || s.size() > 6) return false;
  for (const char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

}  // namespace

std::string mergeTitleKey(std::string_view title) {
  std::string plain;
  plain.reserve(title.size());
  for (std::size_t i = 0; i < title.size(); ++i) {
    if (title[i] == '<') {
      const std::size_t close = title.find('>', i);
      if (close != std::string_view::npos && isMarkupName(title.substr(i + 1, close - i - 1))) {
        i = close;
        continue;
      }
    }
    plain += title[i];
  }
  std::string key;
  for (const char c : citedFoldName(plain)) {
    const bool keep =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
    if (keep) key += c;
  }
  return key;
}

bool mergeSameSurname(std::string_view a, std::string_view b) {
  const std::string fa = citedFoldName(a), fb = citedFoldName(b);
  if (fa.empty() || fb.empty()) return false;
  if (fa == fb) return true;
  const auto partOf = [](const std::string& whole, const std::string& part) {
    bool found = false;
    textSplit(whole, "-", SplitPieces::kTrimmed,
              [&](std::string_view p) { found = found || p == part; });
    return found && whole.find('-') != std::string::npos;
  };
  return partOf(fa, fb) || partOf(fb, fa);
}

RecordMerge::RecordMerge(bool keepDuplicates, bool across)
    : keepDuplicates_(keepDuplicates), across_(across) {}

void RecordMerge::startFile(std::size_t file, bool fromScopus) {
  fromScopus_ = fromScopus;
  if (file >= fileStart_.size()) {
    fileStart_.resize(file + 1, keys_.size());
    fileStart_[file] = keys_.size();
  }
  at_ = fileStart_[file];
}

void RecordMerge::learn(const Record& r) {
  Keys first;
  first.scopus = fromScopus_;
  first.id = fieldText(r, "UT");
  first.line = r.line();
  // Within Scopus's records the EID alone decides.
  if (!fromScopus_ || across_) first.doi = recordDoiKey(fieldText(r, "DI"));
  keys_.push_back(std::move(first));
  ++at_;
  if (!across_) return;
  Keys& k = keys_.back();
  k.title = mergeTitleKey(fieldText(r, "TI"));
  k.surname = firstSurname(r);
  k.year = yearOf(r);
  if (!fromScopus_) converter_.learn(r);
}

void RecordMerge::decide() {
  dropped_.assign(keys_.size(), false);
  if (keepDuplicates_) return;
  decideWithin();
  decideAcross();
}

void RecordMerge::drop(std::uint64_t i, DuplicateBy by, std::uint64_t kept) {
  dropped_[i] = true;
  keptFor_.emplace(i, Kept{kept, by});
  ++(by == DuplicateBy::kId    ? counts_.byId
     : by == DuplicateBy::kDoi ? counts_.byDoi
                               : counts_.byTitle);
  fillsNeeded_ = fillsNeeded_ || donorFor(i) != nullptr;
}

// A record dropped for one of the other database is a Scopus copy of a service record.
const std::uint64_t* RecordMerge::donorFor(std::uint64_t i) const {
  const auto kept = keptFor_.find(i);
  if (kept == keptFor_.end() || keys_[i].scopus == keys_[kept->second.record].scopus) {
    return nullptr;
  }
  return &kept->second.record;
}

// Within each database the rule of DuplicateFilter: the databases' identifiers never
// meet, and a Scopus record is matched by its EID alone.
void RecordMerge::decideWithin() {
  DuplicateFilter service, scopus;
  for (std::uint64_t i = 0; i < keys_.size(); ++i) {
    const Keys& k = keys_[i];
    const std::optional<DuplicateFilter::Match> match =
        (k.scopus ? scopus : service).add(lowered(k.id), k.scopus ? "" : k.doi, i);
    if (match) drop(i, match->by, match->first);
  }
}

// Across: a Scopus record that is a service record (same DOI, or else the same title,
// first author and a year at most 1 apart) is dropped and fills that record.
void RecordMerge::decideAcross() {
  std::unordered_map<std::string, std::uint64_t> byDoi;
  std::unordered_multimap<std::string, std::uint64_t> byTitle;
  for (std::uint64_t i = 0; i < keys_.size(); ++i) {
    const Keys& k = keys_[i];
    if (k.scopus || dropped_[i]) continue;
    if (!k.doi.empty()) byDoi.emplace(k.doi, i);
    if (!k.title.empty()) byTitle.emplace(k.title, i);
  }
  for (std::uint64_t i = 0; i < keys_.size(); ++i) {
    const Keys& k = keys_[i];
    if (!k.scopus || dropped_[i]) continue;
    if (const auto it = k.doi.empty() ? byDoi.end() : byDoi.find(k.doi); it != byDoi.end()) {
      drop(i, DuplicateBy::kDoi, it->second);
      continue;
    }
    const auto [from, to] = byTitle.equal_range(k.title);
    for (auto it = from; it != to && !k.title.empty(); ++it) {
      const Keys& w = keys_[it->second];
      if (std::abs(w.year - k.year) > 1 || !mergeSameSurname(w.surname, k.surname)) continue;
      drop(i, DuplicateBy::kTitle, it->second);
      break;
    }
  }
}

RecordMerge::Drop RecordMerge::lastDrop() const {
  const Kept& kept = keptFor_.at(lastDropped_);
  // The last file that starts at or before the record (a file without records starts
  // where the next one does).
  const auto after = std::upper_bound(fileStart_.begin(), fileStart_.end(), kept.record);
  return {kept.by, keys_[kept.record].id, static_cast<std::size_t>(after - fileStart_.begin()) - 1,
          keys_[kept.record].line};
}

void RecordMerge::collect(const Record& r) {
  const std::uint64_t i = at_++;
  const std::uint64_t* donor = donorFor(i);
  if (donor == nullptr) return;
  // Only the references written count as converted.
  convert(r, out_, false);
  std::vector<Fill>& fills = fills_[*donor];
  for (std::size_t f = 0; f < out_.size(); ++f) {
    const RecordField field = out_.field(f);
    if (field.tag == "UT" || !field.hasValue()) continue;
    fills.push_back({std::string(field.tag), std::string(field.text), field.source});
  }
}

const Record* RecordMerge::next(const Record& r) {
  const std::uint64_t i = at_++;
  if (i < dropped_.size() && dropped_[i]) {
    lastDropped_ = i;
    return nullptr;
  }
  if (fromScopus_) {
    convert(r, out_, true);
    return &out_;
  }
  if (const auto it = fills_.find(i); it != fills_.end()) {
    fill(r, i, out_);
    return &out_;
  }
  return &r;
}

// The record with its references in the service's form.
void RecordMerge::convert(const Record& r, Record& out, bool counted) {
  out.clear();
  for (std::size_t f = 0; f < r.size(); ++f) {
    const RecordField field = r.field(f);
    if (field.tag != "CR") {
      addField(out, field.tag, field.text, field.source);
      continue;
    }
    bool first = true;
    recordForEachLine(field, scratch_, [&](std::string_view ref) {
      const std::string cited = converter_.convert(ref);
      if (first) {
        out.addPlainField("CR", cited);
      } else {
        out.continueField(cited);
      }
      first = false;
      if (counted) ++counts_.referencesConverted;
    });
  }
}

// The service record with the tags it lacks from its Scopus copy.
void RecordMerge::fill(const Record& r, std::uint64_t at, Record& out) {
  out.clear();
  std::unordered_set<std::string_view> has;
  for (std::size_t f = 0; f < r.size(); ++f) {
    const RecordField field = r.field(f);
    addField(out, field.tag, field.text, field.source);
    if (field.hasValue()) has.insert(field.tag);
  }
  bool filled = false;
  for (const Fill& fill : fills_[at]) {
    if (has.count(fill.tag) > 0) continue;
    addField(out, fill.tag, fill.text, fill.source);
    has.insert(fill.tag);
    filled = true;
  }
  if (filled) ++counts_.filled;
}

}  // namespace tav
