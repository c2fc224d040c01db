// Reading Scopus's CSV export into records of the service's tags.
#include "records/scopus_csv.h"

#include <array>
#include <cstring>
#include <utility>

#include "base/text.h"
#include "records/journal_abbrev.h"

namespace tav {
namespace {

// The Scopus columns that give a tag. "Funding Text 1" ... "Funding Text N" (before
// 2023) are found apart, as their number varies.
enum Column : std::uint8_t {
  // These values index kColumnNames and columnOf_, and columnKind turns a position in the first
  // into one of them, so a new column goes at the same place in both lists and before
  // kColumnCount.
  kAuthors,
  kAuthorFullNames,
  kTitle,
  kYear,
  kSourceTitle,
  kVolume,
  kIssue,
  kArticleNumber,
  kPageStart,
  kPageEnd,
  kPageCount,
  kCitedBy,
  kDoi,
  kAuthorsWithAffiliations,
  kAbstract,
  kAuthorKeywords,
  kIndexKeywords,
  kFundingDetails,
  kFundingTexts,
  kReferences,
  kCorrespondence,
  kPublisher,
  kIssn,
  kIsbn,
  kPubMedId,
  kConferenceName,
  kConferenceDate,
  kConferenceLocation,
  kLanguage,
  kAbbreviatedSource,
  kDocumentType,
  kEid,
  // The number of kinds. In kTagOrder it also means "not tied to one column", so it has to be
  // ruled out before it is used as an index into columnOf_.
  kColumnCount
};

// In the order of Column. The array's size rejects a surplus name at compile time but not a
// forgotten one, which would leave an empty name at the end.
constexpr std::array<std::string_view, kColumnCount> kColumnNames = {
    "Authors",
    "Author full names",
    "Title",
    "Year",
    "Source title",
    "Volume",
    "Issue",
    "Art. No.",
    "Page start",
    "Page end",
    "Page count",
    "Cited by",
    "DOI",
    "Authors with affiliations",
    "Abstract",
    "Author Keywords",
    "Index Keywords",
    "Funding Details",
    "Funding Texts",
    "References",
    "Correspondence Address",
    "Publisher",
    "ISSN",
    "ISBN",
    "PubMed ID",
    "Conference name",
    "Conference date",
    "Conference location",
    "Language of Original Document",
    "Abbreviated Source Title",
    "Document Type",
    "EID",
};

// Its last blank is part of the match: it keeps "Funding Texts", a column of its own, from being
// taken for a numbered one.
constexpr std::string_view kFundingTextPrefix = "funding text ";

// The tags a record holds, in their order, and the column each needs to be there.
struct TagSource {
  std::string_view tag;
  // kColumnCount where header() decides by a rule of its own whether the tag is there.
  Column column;
};
// header() takes tags_ from this list and record() adds its values in the same order, so a tag
// added or moved here has to be added or moved there too. A tag listed for the file can still be
// missing from a record whose cell is empty.
constexpr TagSource kTagOrder[] = {
    {"PT", kColumnCount},  // always there
    {"AU", kAuthors},
    {"AF", kColumnCount},  // from Author full names, else Authors
    {"TI", kTitle},
    {"SO", kSourceTitle},
    {"LA", kLanguage},
    {"DT", kDocumentType},
    {"CT", kConferenceName},
    {"CY", kConferenceDate},
    {"CL", kConferenceLocation},
    {"DE", kAuthorKeywords},
    {"ID", kIndexKeywords},
    {"AB", kAbstract},
    {"C1", kAuthorsWithAffiliations},
    {"RP", kCorrespondence},
    {"EM", kCorrespondence},
    {"FU", kFundingDetails},
    {"FX", kFundingTexts},
    {"CR", kReferences},
    {"NR", kReferences},
    {"TC", kCitedBy},
    {"PU", kPublisher},
    {"SN", kIssn},
    {"BN", kIsbn},
    {"J9", kAbbreviatedSource},
    {"JI", kAbbreviatedSource},
    {"PY", kYear},
    {"VL", kVolume},
    {"IS", kIssue},
    {"BP", kPageStart},
    {"EP", kPageEnd},
    {"AR", kArticleNumber},
    {"DI", kDoi},
    {"PM", kPubMedId},
    {"UT", kEid},
};

// The index of the matching name is the Column value itself; -1 marks a column the reader has no
// use for.
int columnKind(std::string_view name) {
  for (std::size_t k = 0; k < kColumnCount; ++k) {
    if (textSameNoCase(name, kColumnNames[k])) return static_cast<int>(k);
  }
  return -1;
}

bool isFundingText(std::string_view name) {
  if (name.size() <= kFundingTextPrefix.size()) return false;
  return textSameNoCase(name.substr(0, kFundingTextPrefix.size()), kFundingTextPrefix);
}

// Plain ASCII ranges: the bytes of a UTF-8 sequence may be negative as char, which std::isdigit
// does not accept.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Initials as Scopus writes them: capitals with dots, hyphens and blanks ("M.-L.",
// "P.F.", "J.R.R."); also a lower-case letter after a capital ("Th.", "Yu.").
bool looksLikeInitials(std::string_view s) {
  if (s.empty() || !isUpper(s[0])) return false;
  bool dot = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '.') {
      dot = true;
    } else if (c == '-' || c == ' ') {
      continue;
    } else if (!isUpper(c) && !(c >= 'a' && c <= 'z' && i > 0 && isUpper(s[i - 1]))) {
      return false;
    }
  }
  // Without a dot, at most two characters count: "ML" passes, while "LIM" is a name in capitals.
  return dot || s.size() <= 2;
}

// Appends to out and does not clear it, as scopusAuthor has already put the surname and ", "
// there. "M.-L." adds "ML".
void removeInitialsMarks(std::string_view initials, std::string& out) {
  for (const char c : initials) {
    if (c != '.' && c != ' ' && c != '-') out += c;
  }
}

// "00296562" gives "0029-6562"; anything else stays.
std::string issnWithHyphen(std::string_view s) {
  std::string out(s);
  // Only the length and the missing hyphen are tested, not the digits, so that an ISSN ending in X
  // is handled too: "1234567X" gives "1234-567X".
  if (s.size() == 8 && s.find('-') == std::string_view::npos) out.insert(4, 1, '-');
  return out;
}

// An Author full names item without the " (id)" Scopus adds.
std::string_view withoutScopusId(std::string_view name) {
  name = textTrimBoth(name);
  if (name.ends_with(')')) {
    // The last " (" is the one that counts, so parentheses earlier in the name stay. The result is
    // a view into the argument and lives no longer than it does.
    const std::size_t open = name.rfind(" (");
    if (open != std::string_view::npos) {
      // False for "()", which has nothing between the parentheses and therefore stays. In "Li, A.
      // (12)" open is 6 and the size 11, so 8 < 10 and the loop tests positions 8 and 9.
      bool digits = open + 2 < name.size() - 1;
      for (std::size_t i = open + 2; i + 1 < name.size(); ++i) digits = digits && isDigit(name[i]);
      if (digits) name = textTrimBoth(name.substr(0, open));
    }
  }
  return name;
}

// A keyword list without the "; " some exports end it with.
std::string_view withoutLastSemicolon(std::string_view list) {
  while (list.ends_with(';')) list = textTrimBoth(list.substr(0, list.size() - 1));
  return list;
}

// The items of the Authors column: "; " separates them from 2023 on, ", " before.
template <typename Put>
void forEachAuthor(std::string_view value, Put&& put) {
  // Chosen for each value by what it holds: a single "; " makes that the separator, and the commas
  // then belong to the names. A lone author has neither separator and comes out as one item.
  const std::string_view sep = value.find("; ") != std::string_view::npos ? "; " : ", ";
  textSplit(value, sep, SplitPieces::kTrimmed, put);
}

}  // namespace

// ===== CSV =====

bool CsvRow::first(std::string_view line) {
  // Everything is reset here, so the same object serves row after row, even when the one before
  // was left open.
  bytes_.clear();
  ends_.clear();
  start_ = 0;
  inQuotes_ = false;
  parse(line);
  return !inQuotes_;
}

// Meant for a row that is open(): the text goes on inside the quoted value where the last line
// stopped.
bool CsvRow::next(std::string_view line) {
  // A line end inside a quoted value: the service's fields hold no line ends, and a
  // plain-text writer would read one as the start of another field.
  bytes_ += ' ';
  parse(line);
  return !inQuotes_;
}

// i must be below size(); it is not checked. The view points into bytes_, so it holds until the
// next call of first or next.
std::string_view CsvRow::value(std::size_t i) const {
  const std::size_t start = i == 0 ? 0 : ends_[i - 1];
  return textTrimBoth(std::string_view(bytes_).substr(start, ends_[i] - start));
}

// Carries on from inQuotes_, start_ and bytes_ as the last line left them. The line a,"b ""c""",
// puts ab "c" into bytes_ and 1, 6, 6 into ends_: three values, the last one empty.
void CsvRow::parse(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (inQuotes_) {
      const std::size_t q = text.find('"', i);
      bytes_.append(text.substr(i, q == std::string_view::npos ? q : q - i));
      // The line ended inside the quotes: inQuotes_ stays true and no end is stored, so the row
      // counts as unfinished.
      if (q == std::string_view::npos) return;
      // A doubled quote gives one quote and keeps the value open; a single one closes it. A quote
      // that is the line's last character closes too.
      const bool doubled = q + 1 < text.size() && text[q + 1] == '"';
      if (doubled) bytes_ += '"';
      inQuotes_ = doubled;
      i = q + (doubled ? 2 : 1);
      continue;
    }
    const char c = text[i];
    if (c == ',') {
      ends_.push_back(bytes_.size());
      // Lets the next branch tell a quote that opens a value from one further inside it.
      start_ = bytes_.size();
      ++i;
    } else if (c == '"' && bytes_.size() == start_) {
      inQuotes_ = true;
      ++i;
    } else {
      // The character at i is taken whatever it is. That keeps a quote within an unquoted value as
      // text, and makes sure the loop moves on.
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != ',' && text[end] != '"') ++end;
      bytes_.append(text.substr(i, end - i));
      i = end;
    }
  }
  // The last value has no comma after it, so its end is stored here.
  if (!inQuotes_) ends_.push_back(bytes_.size());
}

bool scopusIsHeader(std::string_view firstLine) {
  if (firstLine.find(',') == std::string_view::npos) return false;
  CsvRow names;
  // A header has to be complete on its one line; a quoted name left open means the file is
  // something else.
  if (!names.first(firstLine)) return false;
  bool title = false, other = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const int k = columnKind(names.value(i));
    title = title || k == kTitle;
    other = other || k == kEid || k == kSourceTitle || k == kAuthors;
  }
  // A title column alone is common in other CSV files, so a second known column is asked for.
  return title && other;
}

namespace scopus_detail {

// Gives the position of the ";" after the year's parenthesis, and the caller skips two characters
// from there. In "A. (2023); B. (2024)" the ")" is at 8, so 9 is returned and the next reference
// starts at 11.
std::size_t referenceEnd(std::string_view cell, std::size_t at) {
  for (std::size_t end = cell.find("); ", at); end != std::string_view::npos;
       end = cell.find("); ", end + 1)) {
    // The first test keeps end - 5 from going below the start of this reference, and so from
    // wrapping around at the start of the cell.
    if (end >= at + 5 && cell[end - 5] == '(' && isDigit(cell[end - 4]) && isDigit(cell[end - 3]) &&
        isDigit(cell[end - 2]) && isDigit(cell[end - 1])) {
      return end + 1;
    }
  }
  return cell.size();
}

}  // namespace scopus_detail

// ===== The value rules =====

bool scopusIsInitials(std::string_view s) { return looksLikeInitials(s); }

std::string scopusAuthor(std::string_view name) {
  name = textTrimBoth(name);
  // "De Veaux R.D.": the initials are the last word; "Cleveland W. S." has two words of
  // them, each with its dot; "Chen-Lim M.-L." has no blank in them.
  std::size_t split = name.rfind(' ');
  if (split == std::string_view::npos || !looksLikeInitials(name.substr(split + 1))) {
    // No initials at the end, as with the name of a group: it is returned trimmed but otherwise
    // unchanged.
    return std::string(name);
  }
  // Moves split left over further words of initials. In "Cleveland W. S." it goes from 12 to 9,
  // which leaves "Cleveland" and "W. S.", and the result is "Cleveland, WS".
  for (std::size_t before = name.rfind(' ', split - 1); before != std::string_view::npos;
       before = name.rfind(' ', split - 1)) {
    const std::string_view word = name.substr(before + 1, split - before - 1);
    // "Ayele W. Y." may lose a dot: a lone capital counts too.
    const bool marked =
        word.find('.') != std::string_view::npos || (word.size() == 1 && isUpper(word[0]));
    // The mark is needed because a short surname can look like initials: in "Li Yu A." the word
    // "Yu" would pass looksLikeInitials, but has no dot and stays with the surname.
    if (!marked || !looksLikeInitials(word)) break;
    split = before;
    // With split at 0 the loop's split - 1 would wrap around.
    if (before == 0) break;
  }
  std::string_view surname = textTrimBoth(name.substr(0, split));
  // Before 2023 the addresses write "Surname, I.".
  if (surname.ends_with(',')) surname.remove_suffix(1);
  // Happens when a comma is all that stands before the initials.
  if (surname.empty()) return std::string(name);
  std::string out(surname);
  out += ", ";
  removeInitialsMarks(name.substr(split + 1), out);
  return out;
}

// The sign is two bytes in UTF-8, hence the at + 2 below. Each one is tried from the left, and the
// first that looks like the start of a notice ends the abstract; one in the middle of a sentence
// is passed over.
std::string_view scopusAbstract(std::string_view abstract) {
  for (std::size_t at = abstract.find("\xC2\xA9"); at != std::string_view::npos;
       at = abstract.find("\xC2\xA9", at + 1)) {
    std::size_t start = at;
    const std::string_view before = textTrim(abstract.substr(0, at));
    if (before.ends_with("Copyright")) start = before.size() - 9;
    const std::string_view lead = textTrim(abstract.substr(0, start));
    // A notice that begins a sentence, or "© 2023 ..." after a last sentence that has no
    // point.
    const std::string_view after = textTrimBoth(abstract.substr(at + 2));
    const bool year = after.size() >= 4 && isDigit(after[0]) && isDigit(after[1]) &&
                      isDigit(after[2]) && isDigit(after[3]);
    // An empty lead means the abstract is nothing but the notice; the empty result then gives the
    // record no AB.
    if (lead.empty() || lead.ends_with('.') || lead.ends_with('!') || lead.ends_with('?') || year) {
      return lead;
    }
  }
  return abstract;
}

// Pairs whose two names are equal still matter: they settle the case, so "ARTICLE" gives
// "Article". An unlisted type comes back as a view into the argument.
std::string_view scopusDocumentType(std::string_view type) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"Editorial", "Editorial Material"},
      {"Erratum", "Correction"},
      {"Note", "Article"},
      {"Short survey", "Article"},
      {"Conference paper", "Proceedings Paper"},
      {"Book chapter", "Book Chapter"},
      {"Article", "Article"},
      {"Review", "Review"},
      {"Letter", "Letter"},
  };
  const std::string_view t = textTrimBoth(type);
  for (const auto& [scopus, service] : kTypes) {
    if (textSameNoCase(t, scopus)) return service;
  }
  return t;
}

// Expects Scopus's own type, not the result of scopusDocumentType: "Proceedings Paper" would fall
// through to J. An empty type gives J too.
std::string_view scopusPublicationType(std::string_view type) {
  const std::string_view t = textTrimBoth(type);
  if (textSameNoCase(t, "Conference paper") || textSameNoCase(t, "Conference review")) {
    return "C";
  }
  if (textSameNoCase(t, "Book") || textSameNoCase(t, "Book chapter")) return "B";
  return "J";
}

// ===== The reader =====

ScopusCsvReader::ScopusCsvReader(RecordCallback onRecord) : onRecord_(std::move(onRecord)) {}

void ScopusCsvReader::warn(std::uint64_t lineNumber, std::string message) {
  // Counted even when the list is full, so warningCount() can exceed the size of warnings().
  ++warningCount_;
  if (warnings_.size() < kWarningsKept) warnings_.push_back({lineNumber, std::move(message)});
}

void ScopusCsvReader::line(std::string_view text, std::uint64_t lineNumber, bool /*last*/) {
  // Tested before the check for blank lines, because an empty line inside a quoted value belongs
  // to that value.
  if (row_.open()) {
    if (row_.next(text)) endRow();
    return;
  }
  if (textTrimBoth(text).empty()) return;
  // Set by a row's first line and left alone by the following ones, so warnings and records name
  // the line where the row starts.
  rowLine_ = lineNumber;
  if (row_.first(text)) endRow();
}

// Complete rows were handled as they ended; what can be left is a row still inside quotes. Call it
// after the last line, or that row is lost without a warning.
void ScopusCsvReader::finish(std::uint64_t /*lastLine*/) {
  if (!row_.open()) return;
  warn(rowLine_, "a quoted value that starts in this row is never closed: the row is skipped");
}

void ScopusCsvReader::endRow() {
  if (!headerSeen_) {
    header();
    return;
  }
  // This check also keeps the later lookups in range: the positions in columnOf_ and fundingTexts_
  // are below columns_, and value() does not test its index.
  if (row_.size() != columns_) {
    warn(rowLine_, "a row of " + std::to_string(row_.size()) + " values where the header has " +
                       std::to_string(columns_) + ": the row is skipped");
    return;
  }
  record();
}

void ScopusCsvReader::header() {
  headerSeen_ = true;
  columns_ = row_.size();
  columnOf_.assign(kColumnCount, -1);
  for (std::size_t c = 0; c < columns_; ++c) {
    const std::string_view name = row_.value(c);
    const int k = columnKind(name);
    // Of two columns with the same name the first is used; the second matches neither branch and
    // is dropped.
    if (k >= 0 && columnOf_[static_cast<std::size_t>(k)] < 0) {
      columnOf_[static_cast<std::size_t>(k)] = static_cast<int>(c);
    } else if (isFundingText(name)) {
      fundingTexts_.push_back(c);
    }
  }
  // The single column wins over the numbered ones. Emptying the list is what tells addFundingTexts
  // to read it.
  if (columnOf_[kFundingTexts] >= 0) fundingTexts_.clear();
  // The missing "Page count" column is the sign of the layout where "; " also stands inside a
  // reference. The column serves no other purpose here: its values are not read.
  referencesBySemicolon_ = columnOf_[kPageCount] < 0;
  for (const TagSource& t : kTagOrder) {
    // The order of the last test matters: kColumnCount is one past the end of columnOf_, so it is
    // excluded before the lookup.
    const bool there =
        t.tag == "PT" ||
        (t.tag == "AF" && (columnOf_[kAuthors] >= 0 || columnOf_[kAuthorFullNames] >= 0)) ||
        (t.tag == "FX" && !fundingTexts_.empty()) ||
        (t.column != kColumnCount && columnOf_[t.column] >= 0);
    if (there) tags_.emplace_back(t.tag);
  }
}

// ===== One row as a record =====

// The values of one row, by column kind.
class ScopusCsvReader::Row {
 public:
  // Keeps references to both arguments, so a Row is made afresh for each record and must not
  // outlive them.
  Row(const CsvRow& row, const std::vector<int>& columnOf) : row_(row), columnOf_(columnOf) {}
  std::string_view at(std::size_t c) const { return row_.value(c); }
  // A missing column reads as an empty value, just like an empty cell, which spares record() a
  // test for each column.
  std::string_view operator[](Column k) const {
    const int c = columnOf_[k];
    return c < 0 ? std::string_view() : at(static_cast<std::size_t>(c));
  }

 private:
  const CsvRow& row_;
  const std::vector<int>& columnOf_;
};

namespace {

// The one place where empty values are dropped: a tag without a value is left out of the record.
void addIf(Record& r, std::string_view tag, std::string_view value) {
  if (!value.empty()) r.addTabValue(tag, value);
}

// Clears out before reading authors, so authors must not be a view into out.
void joinAuthors(std::string_view authors, std::string& out) {
  out.clear();
  forEachAuthor(authors, [&](std::string_view a) {
    if (!out.empty()) out += "; ";
    out += scopusAuthor(a);
  });
}

void joinFullNames(std::string_view names, std::string& out) {
  out.clear();
  textSplit(names, "; ", SplitPieces::kTrimmed, [&](std::string_view n) {
    if (!out.empty()) out += "; ";
    out += withoutScopusId(n);
  });
}

// The full names of the authors, by the position of each in the Authors column, so that
// the addresses can name them as AF does.
struct AuthorNames {
  std::vector<std::string_view> scopus;  // as Authors writes them
  std::vector<std::string> full;         // as AF writes them
};

AuthorNames authorNames(std::string_view authors, std::string_view fullNames) {
  AuthorNames names;
  forEachAuthor(authors, [&](std::string_view a) { names.scopus.push_back(a); });
  std::vector<std::string> full;
  textSplit(fullNames, "; ", SplitPieces::kTrimmed,
            [&](std::string_view n) { full.emplace_back(withoutScopusId(n)); });
  for (std::size_t i = 0; i < names.scopus.size(); ++i) {
    // Positions can be trusted to pair the two lists only when their lengths agree. With three
    // authors and two full names, all three get the short form of scopusAuthor.
    names.full.push_back(i < full.size() && full.size() == names.scopus.size()
                             ? full[i]
                             : scopusAuthor(names.scopus[i]));
  }
  return names;
}

// "Flood E.L., Hospital X, PA, United States; Schweig L., Hospital X, ..." as addresses
// "[Flood, Eloise L.; Schweig, Lorene] Hospital X, ...": one per affiliation, its authors
// in order, affiliations in the order first met. Before 2023 an author is "Surname, I.".
void addresses(std::string_view value, const AuthorNames& names, std::string& out) {
  // A list searched in turn rather than a map, as the order in which affiliations are first met is
  // kept.
  std::vector<std::pair<std::string, std::string>> groups;  // affiliation, authors
  textSplit(value, "; ", SplitPieces::kTrimmed, [&](std::string_view item) {
    std::size_t comma = item.find(", ");
    if (comma == std::string_view::npos) return;
    const std::size_t second = item.find(", ", comma + 2);
    // For "Flood, E.L., Hospital X" the text between the two commas is "E.L.", so the author
    // reaches to the second one. For "Flood E.L., Hospital X, PA" it is "Hospital X", and the
    // first comma stands.
    if (second != std::string_view::npos &&
        looksLikeInitials(item.substr(comma + 2, second - comma - 2))) {
      comma = second;
    }
    const std::string_view author = item.substr(0, comma);
    const std::string_view affiliation = textTrimBoth(item.substr(comma + 2));
    if (affiliation.empty()) return;
    // Kept when the author is not written here exactly as in Authors; "Flood, E.L." then gives
    // "Flood, EL".
    std::string name = scopusAuthor(author);
    for (std::size_t i = 0; i < names.scopus.size(); ++i) {
      if (names.scopus[i] == author) {
        name = names.full[i];
        break;
      }
    }
    for (auto& [aff, who] : groups) {
      if (aff == affiliation) {
        who += "; " + name;
        // Leaves the lambda, not addresses: the next item follows.
        return;
      }
    }
    groups.emplace_back(std::string(affiliation), name);
  });
  out.clear();
  for (const auto& [aff, who] : groups) {
    if (!out.empty()) out += "; ";
    out += "[" + who + "] " + aff;
  }
}

}  // namespace

// Adds the tags in the order of kTagOrder; the helpers called midway write to the same record_, so
// their place among the calls matters.
void ScopusCsvReader::record() {
  const Row row(row_, columnOf_);
  Record& r = record_;
  // One Record is reused for every row, so a callback that needs it later has to keep its own
  // copy.
  r.clear();
  const std::string_view type = row[kDocumentType];
  r.addTabValue("PT", scopusPublicationType(type));
  const std::string_view authors = row[kAuthors];
  joinAuthors(authors, scratch_);
  addIf(r, "AU", scratch_);
  // Asks for the column, not the cell: where the column exists but the cell is empty, AF is left
  // out and the short names do not stand in.
  if (columnOf_[kAuthorFullNames] >= 0) {
    joinFullNames(row[kAuthorFullNames], scratch_);
  } else {
    joinAuthors(authors, scratch_);
  }
  addIf(r, "AF", scratch_);
  addIf(r, "TI", row[kTitle]);
  addIf(r, "SO", journalUpper(row[kSourceTitle]));
  addIf(r, "LA", row[kLanguage]);
  addIf(r, "DT", type.empty() ? type : scopusDocumentType(type));
  addIf(r, "CT", row[kConferenceName]);
  addIf(r, "CY", row[kConferenceDate]);
  addIf(r, "CL", row[kConferenceLocation]);
  addIf(r, "DE", withoutLastSemicolon(row[kAuthorKeywords]));
  addIf(r, "ID", withoutLastSemicolon(row[kIndexKeywords]));
  addIf(r, "AB", scopusAbstract(row[kAbstract]));
  addresses(row[kAuthorsWithAffiliations], authorNames(authors, row[kAuthorFullNames]), scratch_);
  addIf(r, "C1", scratch_);
  addCorrespondence(row[kCorrespondence]);
  addIf(r, "FU", row[kFundingDetails]);
  addFundingTexts(row);
  addReferences(row[kReferences]);
  addIf(r, "TC", row[kCitedBy]);
  addIf(r, "PU", row[kPublisher]);
  const std::string_view issn = row[kIssn];
  addIf(r, "SN", issn.empty() ? std::string() : issnWithHyphen(issn));
  addIf(r, "BN", row[kIsbn]);
  addIf(r, "J9", journalUpperWithoutDots(row[kAbbreviatedSource]));
  addIf(r, "JI", row[kAbbreviatedSource]);
  addIf(r, "PY", row[kYear]);
  addIf(r, "VL", row[kVolume]);
  addIf(r, "IS", row[kIssue]);
  addIf(r, "BP", row[kPageStart]);
  addIf(r, "EP", row[kPageEnd]);
  addIf(r, "AR", row[kArticleNumber]);
  addIf(r, "DI", row[kDoi]);
  addIf(r, "PM", row[kPubMedId]);
  const std::string_view eid = row[kEid];
  // The test keeps a row without an EID from getting the bare prefix as its UT, which would make
  // such rows look like duplicates of each other.
  if (!eid.empty()) r.addTabValue("UT", std::string(kScopusIdPrefix) + std::string(eid));
  ++records_;
  r.setLine(rowLine_);
  // An empty callback is allowed: the rows are then just counted.
  if (onRecord_) onRecord_(r);
}

// "E.L. Flood; Center for ..., United States; email: floode1@chop.edu": RP without the
// e-mail part, EM the address after "email:".
void ScopusCsvReader::addCorrespondence(std::string_view value) {
  const std::size_t email = value.find("email:");
  // Without "email:" the position is npos and the whole value is taken.
  std::string_view rp = value.substr(0, email);
  rp = textTrimBoth(rp);
  while (rp.ends_with(';')) rp = textTrimBoth(rp.substr(0, rp.size() - 1));
  addIf(record_, "RP", rp);
  // 6 is the length of "email:".
  if (email != std::string_view::npos) addIf(record_, "EM", textTrimBoth(value.substr(email + 6)));
}

void ScopusCsvReader::addFundingTexts(const Row& row) {
  // Empty after header() when there is a "Funding Texts" column or no funding text at all; the
  // lookup gives an empty value in the second case.
  if (fundingTexts_.empty()) {
    addIf(record_, "FX", row[kFundingTexts]);
    return;
  }
  scratch_.clear();
  for (const std::size_t c : fundingTexts_) {
    const std::string_view text = row.at(c);
    if (text.empty()) continue;
    if (!scratch_.empty()) scratch_ += ' ';
    scratch_ += text;
  }
  addIf(record_, "FX", scratch_);
}

// The references one per line of CR, and their number as NR.
void ScopusCsvReader::addReferences(std::string_view cell) {
  std::uint64_t n = 0;
  scopusForEachReference(cell, referencesBySemicolon_, [&](std::string_view ref) {
    // The first reference opens the CR field and the others continue it, so no other field may be
    // added to the record in between.
    if (n++ == 0) {
      record_.addPlainField("CR", ref);
    } else {
      record_.continueField(ref);
    }
  });
  // A row without references gets no NR, rather than a 0.
  if (n > 0) record_.addTabValue("NR", std::to_string(n));
}

}  // namespace tav
