// Journal abbreviations: the run's pairs, the built-in table, the word rule.
#include "records/journal_abbrev.h"

#include <array>

#include "base/text.h"
#include "records/record.h"

namespace tav {

// Turns a journal title into the short upper-case form used in cited references. journalWords
// reduces a title to its significant words, and these joined by blanks are the key under which
// abbreviations are found. load fills one pair of maps from the table, learn another from the
// run's pairs, each pair holding whole titles and single words. abbreviate tries the run's title,
// the table's title, then the words one by one, and otherwise gives the title in upper case. The
// first entry for a key stays, and learn affects only the lookups made after it.
extern const std::string_view kJournalAbbrevTable;  // data/abbreviations/journals.tsv

namespace {

constexpr std::array<std::string_view, 11> kStopWords = {"OF", "THE", "IN", "AND", "&", "FOR",
                                                         "ON", "A",   "AN", "TO",  "AT"};

// Where words split: blanks and punctuation, but not hyphens.
bool splitsWords(char c) {
  // An apostrophe does not split either, so "d'économie" stays one word; '&' is not listed because
  // journalWords ends a word at it itself.
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case ',':
    case '.':
    case ':':
    case ';':
    case '(':
    case ')':
    case '[':
    case ']':
    case '/':
    case '"':
      return true;
    default:
      return false;
  }
}

bool isStopWord(std::string_view w) {
  for (const std::string_view s : kStopWords) {
    if (w == s) return true;
  }
  return false;
}

// Conferences and books: the service writes their titles whole.
bool isProceedings(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    // Compared with whole words already in upper case. PROC also catches "Proc. Conf.", whose dots
    // are gone by then.
    if (w == "PROCEEDINGS" || w == "CONFERENCE" || w == "SYMPOSIUM" || w == "WORKSHOP" ||
        w == "CONGRESS" || w == "PROC") {
      return true;
    }
  }
  return false;
}

// The limit counts bytes, so an accented letter takes two of the 20. Blanks are stripped after the
// cut, since it may fall just behind one.
std::string cut(std::string s) {
  if (s.size() > kJournalAbbrevMax) {
    // Never inside a character: continuation bytes are 10xxxxxx.
    std::size_t size = kJournalAbbrevMax;
    while (size > 0 && (static_cast<unsigned char>(s[size]) & 0xC0u) == 0x80u) --size;
    s.resize(size);
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The view refers to the string in the map, so it must not outlive the entry. A missing key and an
// empty value both read as empty, which sends abbreviate on to its next source.
std::string_view lookup(const std::unordered_map<std::string, std::string>& m,
                        const std::string& key) {
  const auto it = m.find(key);
  return it == m.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace

std::string journalUpper(std::string_view title) {
  std::string out;
  out.reserve(title.size());
  for (std::size_t i = 0; i < title.size(); ++i) {
    char c = textUpperByte(title[i]);
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    // Drops leading blanks and all but the first of a run, so at most one is left to strip at the
    // end.
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
    const auto next = i + 1 < title.size() ? static_cast<unsigned char>(title[i + 1]) : 0u;
    // UTF-8 of U+00E0 to U+00FE (but U+00F7, the division sign): C3 A0 to C3 BE.
    if (static_cast<unsigned char>(c) == 0xC3 && next >= 0xA0 && next <= 0xBE && next != 0xB7) {
      // The second byte of a small letter lies 0x20 above its capital's: é is C3 A9 and É is C3
      // 89. Both bytes are consumed here. Without the exception for B7, the division sign would
      // turn into C3 97, the multiplication sign.
      out += static_cast<char>(next - 0x20);
      ++i;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string journalUpperWithoutDots(std::string_view title) {
  std::string s(title);
  for (char& c : s) {
    // Done before journalUpper so that the new blanks collapse with those already there.
    if (c == '.') c = ' ';
  }
  return journalUpper(s);
}

std::vector<std::string> journalWords(std::string_view title) {
  const std::string upper = journalUpper(title);
  std::vector<std::string> words;
  std::string word;
  const auto flush = [&] {
    if (!word.empty() && !isStopWord(word)) words.push_back(word);
    word.clear();
  };
  for (const char c : upper) {
    if (c == '&') {
      flush();
    } else if (splitsWords(c)) {
      flush();
    } else {
      word += c;
    }
  }
  // The last word has no separator after it, because journalUpper strips trailing blanks.
  flush();
  return words;
}

std::string journalKey(std::string_view title) {
  std::string key;
  for (const std::string& w : journalWords(title)) {
    if (!key.empty()) key += ' ';
    key += w;
  }
  return key;
}

JournalAbbrevs::JournalAbbrevs() { load(kJournalAbbrevTable); }

JournalAbbrevs::JournalAbbrevs(std::string_view table) { load(table); }

void JournalAbbrevs::load(std::string_view table) {
  textSplit(table, "\n", SplitPieces::kEvery, [&](std::string_view line) {
    const std::size_t a = line.find('\t');
    const std::size_t b = a == std::string_view::npos ? a : line.find('\t', a + 1);
    // A line needs two TABs: kind, key, value. Others are skipped. The key is taken as it stands,
    // so the table must already hold it in journalKey's form.
    if (b == std::string_view::npos) return;
    const std::string_view kind = line.substr(0, a);
    std::string key(line.substr(a + 1, b - a - 1));
    std::string value(textTrimBoth(line.substr(b + 1)));
    if (kind == "W") words_.emplace(std::move(key), std::move(value));
    if (kind == "T") titles_.emplace(std::move(key), std::move(value));
  });
}

void JournalAbbrevs::learn(std::string_view title, std::string_view j9) {
  const std::string abbrev = journalUpper(textTrimBoth(j9));
  const std::vector<std::string> words = journalWords(title);
  if (abbrev.empty() || words.empty()) return;
  std::string key;
  for (const std::string& w : words) key += (key.empty() ? "" : " ") + w;
  // Stored before the alignment checks below: a pair whose words do not line up still serves its
  // whole title.
  runTitles_.emplace(key, abbrev);
  // The words of a pair teach the word rule where they align one to one; the last
  // word of a J9 that was cut may be cut too, so it teaches nothing.
  std::vector<std::string> parts;
  textSplit(abbrev, " ", SplitPieces::kTrimmed, [&](std::string_view p) { parts.emplace_back(p); });
  if (parts.size() != words.size()) return;
  // Both lists have the same size here and words is not empty, so the subtraction cannot wrap; a
  // single cut word leaves nothing to teach.
  const std::size_t usable = abbrev.size() >= kJournalAbbrevMax ? parts.size() - 1 : parts.size();
  for (std::size_t i = 0; i < usable; ++i) {
    // An abbreviation keeps its word's first letter: a pair that does not is misaligned.
    if (words[i][0] == parts[i][0]) runWords_.emplace(words[i], parts[i]);
  }
}

bool JournalAbbrevs::knows(std::string_view title) const {
  const std::string key = journalKey(title);
  return !key.empty() && (runTitles_.count(key) > 0 || titles_.count(key) > 0);
}

std::string JournalAbbrevs::abbreviate(std::string_view title) const {
  const std::vector<std::string> words = journalWords(title);
  std::string key;
  for (const std::string& w : words) key += (key.empty() ? "" : " ") + w;
  // The run's J9 is returned as learnt, with no cut, unlike the table's.
  if (const std::string_view run = lookup(runTitles_, key); !run.empty()) return std::string(run);
  if (const std::string_view listed = lookup(titles_, key); !listed.empty()) {
    return cut(std::string(listed));
  }
  if (words.empty() || isProceedings(words)) return journalUpperWithoutDots(title);
  std::string made;
  bool abbreviated = false;
  for (const std::string& w : words) {
    std::string_view a = lookup(runWords_, w);
    if (a.empty()) a = lookup(words_, w);
    if (a.empty()) a = w;
    // An abbreviation equal to its word does not count. If DIGITAL is known only as DIGITAL, "The
    // Digital Day" gives "THE DIGITAL DAY" with its stop word, not "DIGITAL DAY".
    abbreviated = abbreviated || a != w;
    if (!made.empty()) made += ' ';
    made += a;
  }
  return abbreviated ? cut(std::move(made)) : journalUpperWithoutDots(title);
}

}  // namespace tav
