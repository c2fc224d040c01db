// Journal abbreviations as the service writes them in cited references and J9: upper
// case, without dots, at most 20 characters. They come from the run's own records first,
// then from the table built from CC0 lists (data/abbreviations/), then word by word.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tav {

// The longest journal abbreviation the service writes (its J9).
inline constexpr std::size_t kJournalAbbrevMax = 20;

// The words of a title that identify it: upper case (ASCII and Latin-1's accented
// letters), split at blanks and punctuation (not at hyphens), '&' a word of its own,
// the words of, the, in, and, &, for, on, a, an, to, at dropped.
// scripts/make-journal-table.py follows the same rule.
std::vector<std::string> journalWords(std::string_view title);
// The words joined by one blank: two spellings of one title ("Computers & Education",
// "COMPUTERS AND EDUCATION") give the same key.
std::string journalKey(std::string_view title);

// The abbreviations one run knows. Built once per run (the table is parsed then) and
// taught the run's own pairs; lookups are const.
class JournalAbbrevs {
 public:
  // With the built-in table.
  JournalAbbrevs();
  // With the table given (the layout of data/abbreviations/journals.tsv).
  explicit JournalAbbrevs(std::string_view table);

  // A pair from a record of the service: a title (its SO or JI) and its J9. The run's
  // pairs come before the table, and their words before the table's words.
  void learn(std::string_view title, std::string_view j9);
  // The source as the service writes it in a cited reference: (1) the run's J9 for the
  // title; (2) the table's abbreviation; (3) for a journal no list holds, its words
  // abbreviated one by one, cut at 20 characters; (4) for a title none of whose words
  // has an abbreviation, or a conference's or a book's, the title in upper case.
  std::string abbreviate(std::string_view title) const;
  // True when step (1) or (2) holds the title.
  bool knows(std::string_view title) const;

 private:
  void load(std::string_view table);

  std::unordered_map<std::string, std::string> runTitles_;
  std::unordered_map<std::string, std::string> runWords_;
  std::unordered_map<std::string, std::string> titles_;
  std::unordered_map<std::string, std::string> words_;
};

// The title in upper case (ASCII and Latin-1's accented letters), blanks collapsed.
std::string journalUpper(std::string_view title);
// Likewise with its dots as blanks: "Nurs. Res." gives "NURS RES".
std::string journalUpperWithoutDots(std::string_view title);

}  // namespace tav
