// Cited references: Scopus's layouts read, the service's form written.
#include "records/cited_reference.h"

#include <vector>

#include "base/text.h"
#include "records/scopus_csv.h"

namespace tav {
namespace {

using Items = std::vector<std::string_view>;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isYear(std::string_view s) {
  return s.size() == 4 && isDigit(s[0]) && isDigit(s[1]) && isDigit(s[2]) && isDigit(s[3]);
}

// "(2001)" at `at`.
bool yearInParentheses(std::string_view s, std::size_t at) {
  return at + 6 <= s.size() && s[at] == '(' && isYear(s.substr(at + 1, 4)) && s[at + 5] == ')';
}

Items splitItems(std::string_view s) {
  Items items;
  textSplit(s, ", ", SplitPieces::kTrimmed, [&](std::string_view i) { items.push_back(i); });
  return items;
}

// An author of a reference: "Brennan P.F.", "De Veaux R.D.", "Et al.".
bool isAuthorItem(std::string_view item) {
  if (item == "Et al." || item == "et al.") return true;
  const std::size_t blank = item.rfind(' ');
  if (blank == std::string_view::npos || item.size() > 60) return false;
  return scopusIsInitials(item.substr(blank + 1));
}

// A surname without initials, as some references give their authors: one capitalised
// word ("Kostoff", "Marti-Parreno", "O'Neil").
bool isSurnameAlone(std::string_view item) {
  if (item.empty() || !(item[0] >= 'A' && item[0] <= 'Z') || item.size() > 30) return false;
  for (const char c : item) {
    const bool letter =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
    if (!letter && c != '-' && c != '\'') return false;
  }
  return true;
}

// "Brennan P.F." as the service writes a cited author, "Brennan PF".
void setAuthor(std::string_view scopusName, CitedParts& p) {
  std::string name = scopusAuthor(scopusName);
  const std::size_t comma = name.find(", ");
  p.surname = name.substr(0, comma);
  if (comma != std::string::npos) name.erase(comma, 1);
  p.author = std::move(name);
}

std::string_view afterPrefix(std::string_view s, std::string_view prefix) {
  return s.starts_with(prefix) ? textTrimBoth(s.substr(prefix.size())) : std::string_view();
}

std::string_view doiOf(std::string_view item) {
  for (const std::string_view prefix :
       {"DOI: ", "DOI ", "doi: ", "doi:", "https://doi.org/", "http://dx.doi.org/"}) {
    if (const std::string_view d = afterPrefix(item, prefix); !d.empty()) return d;
  }
  return {};
}

// "2 (3)" or "401" gives its volume, "2" or "401".
std::string_view leadingNumber(std::string_view item) {
  std::size_t end = 0;
  while (end < item.size() && item[end] != ' ' && item[end] != '(') ++end;
  return item.substr(0, end);
}

// A volume or an issue: "401", "2 (3)", and supplements such as "S1" or "Suppl. 2".
bool isNumberItem(std::string_view item) {
  if (item.empty() || item.size() > 16) return false;
  if (isDigit(item[0])) return true;
  if (item.starts_with("Suppl")) return true;
  return item.size() <= 4 && item[0] == 'S' && item.size() >= 2 && isDigit(item[1]);
}

// Takes the pages, numbers and DOI off the end of items[from, to) and returns where the
// source ends.
std::size_t readTail(const Items& items, std::size_t from, std::size_t to, CitedParts& p) {
  while (to > from) {
    const std::string_view last = items[to - 1];
    if (const std::string_view d = doiOf(last); !d.empty()) {
      p.doi = d;
    } else if (std::string_view pages = afterPrefix(last, "pp. ");
               !pages.empty() || !(pages = afterPrefix(last, "p. ")).empty()) {
      p.page = pages.substr(0, pages.find('-'));
    } else if (last.starts_with("Art. no.") || last.starts_with("art. no.")) {
      // an article number is no page of the service's form
    } else if (isNumberItem(last)) {
      // Numbers read from the end: the one read last, nearest the source, is the volume.
      p.volume = leadingNumber(last);
    } else {
      break;
    }
    --to;
  }
  return to;
}

// The source among items[from, to): the longest run of last items that the
// abbreviations know (a source may hold commas), else the last item.
std::string_view readSource(const Items& items, std::size_t from, std::size_t to,
                            std::string_view whole, const JournalAbbrevs* abbrevs) {
  if (from >= to) return {};
  const auto joined = [&](std::size_t k) {
    const char* begin = items[k].data();
    const char* end = items[to - 1].data() + items[to - 1].size();
    return whole.substr(static_cast<std::size_t>(begin - whole.data()),
                        static_cast<std::size_t>(end - begin));
  };
  for (std::size_t k = from; abbrevs != nullptr && k + 1 < to; ++k) {
    if (abbrevs->knows(joined(k))) return joined(k);
  }
  std::string_view source = items[to - 1];
  while (source.ends_with(',')) source = textTrimBoth(source.substr(0, source.size() - 1));
  // "In Proceedings of ...": the service writes the proceedings' title alone.
  if (source.starts_with("In ") || source.starts_with("In: ")) {
    source = textTrimBoth(source.substr(source[2] == ':' ? 4 : 3));
  }
  return source;
}

// Before 2023: "Ampélas, A., Title (2001) Source, 2, pp. 213-238".
void readYearInside(std::string_view ref, std::size_t open, CitedParts& p) {
  p.year = ref.substr(open + 1, 4);
  const Items before = splitItems(ref.substr(0, open));
  if (before.size() >= 2 && scopusIsInitials(before[1])) {
    setAuthor(std::string(before[0]) + " " + std::string(before[1]), p);
  }
  const std::string_view after = textTrimBoth(ref.substr(open + 6));
  const Items items = splitItems(after);
  const std::size_t end = readTail(items, 0, items.size(), p);
  if (end == 0) return;
  // Before 2023 the source stands alone after the year: all of it, commas included.
  const std::string_view last = items[end - 1];
  p.source = after.substr(0, static_cast<std::size_t>(last.data() + last.size() - after.data()));
}

// From 2023: "Authors, Title, Source, Volume, Issue, pp. Pages, (Year)".
void readYearLast(std::string_view body, const JournalAbbrevs* abbrevs, CitedParts& p) {
  const Items items = splitItems(body);
  std::size_t i = 0;
  if (!items.empty() && items[0].find("; ") != std::string_view::npos) {
    // 2025 on: "Cheng M.; Xue Y.; Cui M., Title, ...".
    setAuthor(items[0].substr(0, items[0].find("; ")), p);
    i = 1;
  } else if (!items.empty() && isAuthorItem(items[0]) && items[0] != "Et al.") {
    setAuthor(items[0], p);
    while (++i < items.size() && isAuthorItem(items[i])) {
    }
  } else if (items.size() >= 3 && isSurnameAlone(items[0]) && !isNumberItem(items[1])) {
    // "Kostoff, Toothman, Eberhart, Title, Source, ...": surnames without initials.
    setAuthor(items[0], p);
    while (++i + 2 < items.size() && isSurnameAlone(items[i])) {
    }
  }
  const std::size_t end = readTail(items, i, items.size(), p);
  // One item left is the source (a book's title is its source in the service's form);
  // of more, the first is the title.
  const std::size_t from = end - i >= 2 ? i + 1 : i;
  p.source = std::string(readSource(items, from, end, body, abbrevs));
}

// Initials as the service writes them: up to four capitals, perhaps with dots ("RD",
// "T.K.", "J").
bool isServiceInitials(std::string_view w) {
  std::size_t letters = 0;
  for (const char c : w) {
    if (c >= 'A' && c <= 'Z') {
      ++letters;
    } else if (c != '.' && c != '-') {
      return false;
    }
  }
  return letters >= 1 && letters <= 4;
}

// "De Veaux RD" gives "De Veaux", "Chen H L." "Chen": the words before the initials.
std::string_view serviceSurname(std::string_view author) {
  std::size_t end = author.size();
  for (std::size_t blank = author.rfind(' ', end); blank != std::string_view::npos && blank > 0;
       blank = author.rfind(' ', end - 1)) {
    if (!isServiceInitials(author.substr(blank + 1, end - blank - 1))) break;
    end = blank;
  }
  return textTrimBoth(author.substr(0, end));
}

// Latin-1 and Latin Extended-A (U+00C0 to U+017F) as lower-case base letters.
constexpr std::string_view kFolded =
    "aaaaaaaceeeeiiiidnoooooxouuuuytsaaaaaaaceeeeiiiidnooooo/ouuuuyty"
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkkllllllllllnnnnnnnnnoooooooorrrrrrssss"
    "ssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";

}  // namespace

CitedParts citedFromScopus(std::string_view ref, const JournalAbbrevs* abbrevs) {
  CitedParts p;
  ref = textTrimBoth(ref);
  if (ref.size() >= 6 && yearInParentheses(ref, ref.size() - 6)) {
    p.year = ref.substr(ref.size() - 5, 4);
    std::string_view body = textTrimBoth(ref.substr(0, ref.size() - 6));
    while (body.ends_with(',')) body = textTrimBoth(body.substr(0, body.size() - 1));
    readYearLast(body, abbrevs, p);
    return p;
  }
  for (std::size_t at = ref.find('('); at != std::string_view::npos; at = ref.find('(', at + 1)) {
    if (yearInParentheses(ref, at)) {
      readYearInside(ref, at, p);
      return p;
    }
  }
  readYearLast(ref, abbrevs, p);
  return p;
}

CitedParts citedFromService(std::string_view ref) {
  CitedParts p;
  const Items items = splitItems(ref);
  if (items.empty()) return p;
  std::size_t i = 0;
  if (items[0] != "[Anonymous]" && !isYear(items[0])) {
    p.author = items[0];
    p.surname = serviceSurname(items[0]);
    i = 1;
  } else if (items[0] == "[Anonymous]") {
    i = 1;
  }
  if (i < items.size() && isYear(items[i])) p.year = items[i++];
  for (; i < items.size(); ++i) {
    const std::string_view item = items[i];
    if (item.size() >= 2 && item[0] == 'V' && isDigit(item[1])) {
      p.volume = item.substr(1);
    } else if (item.size() >= 2 && (item[0] == 'P' || item[0] == 'p') && !p.source.empty() &&
               item.find(' ') == std::string_view::npos) {
      p.page = item.substr(1);
    } else if (item.starts_with("DOI ")) {
      p.doi = item.substr(4);
    } else if (p.source.empty()) {
      p.source = item;
    }
  }
  return p;
}

std::string citedFormat(const CitedParts& p) {
  std::string out = p.author.empty() ? std::string("[Anonymous]") : p.author;
  if (!p.year.empty()) out += ", " + p.year;
  if (!p.source.empty()) out += ", " + p.source;
  if (!p.volume.empty()) out += ", V" + p.volume;
  if (!p.page.empty()) out += std::string(", ") + (isDigit(p.page[0]) ? 'P' : 'p') + p.page;
  if (!p.doi.empty()) out += ", DOI " + p.doi;
  return out;
}

std::string citedFoldName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto lead = static_cast<unsigned char>(name[i]);
    if (lead >= 0xC3 && lead <= 0xC5 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      const unsigned cp = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
      if ((next & 0xC0u) == 0x80u && cp >= 0xC0 && cp < 0x180) {
        out += kFolded[cp - 0xC0];
        ++i;
        continue;
      }
    }
    out += textLowerByte(name[i]);
  }
  return out;
}

std::string citedWorkKey(const CitedParts& p) {
  if (p.volume.empty() || p.page.empty() || p.surname.empty()) return {};
  std::string key = citedFoldName(p.surname);
  key += '|' + p.year + '|' + p.volume + '|';
  for (const char c : p.page) key += textLowerByte(c);
  return key;
}

std::vector<std::string> citedServiceKeys(const CitedParts& p) {
  std::vector<std::string> keys;
  if (const std::string key = citedWorkKey(p); !key.empty()) keys.push_back(key);
  CitedParts shorter = p;
  for (std::size_t blank = p.author.find(' '); blank != std::string::npos;
       blank = p.author.find(' ', blank + 1)) {
    shorter.surname = p.author.substr(0, blank);
    if (shorter.surname == p.surname) continue;
    if (const std::string key = citedWorkKey(shorter); !key.empty()) keys.push_back(key);
  }
  return keys;
}

void CitedReferenceConverter::learn(const Record& r) {
  RecordField so{}, ji{}, j9{};
  if (r.find("J9", j9)) {
    if (r.find("SO", so)) abbrevs_.learn(so.text, j9.text);
    if (r.find("JI", ji)) abbrevs_.learn(ji.text, j9.text);
  }
  RecordField cr{};
  if (!r.find("CR", cr)) return;
  recordForEachLine(cr, scratch_, [&](std::string_view item) {
    for (const std::string& key : citedServiceKeys(citedFromService(item))) {
      cited_.emplace(key, item);
    }
  });
}

std::string CitedReferenceConverter::convert(std::string_view scopusRef) const {
  CitedParts p = citedFromScopus(scopusRef, &abbrevs_);
  if (const std::string key = citedWorkKey(p); !key.empty()) {
    if (const auto it = cited_.find(key); it != cited_.end()) return it->second;
  }
  if (!p.source.empty()) p.source = abbrevs_.abbreviate(p.source);
  return citedFormat(p);
}

}  // namespace tav
