// Realistic values for the benchmarks' generated exports: author lists, titles, sources.
#pragma once

#include <iterator>
#include <random>
#include <string>

namespace bench {

inline const char* const kSurnames[] = {
    "Garcia",  "Chen",    "Okafor",       "Lindqvist", "Nakamura", "Rossi",  "Dubois", "Mensah",
    "Schmidt", "Alvarez", "Van der Berg", "Kowalski",  "Singh",    "Murphy", "Haddad", "Ivanova"};
inline const char* const kWords[] = {"soil",      "carbon",     "network",  "citation", "analysis",
                                     "regional",  "innovation", "evidence", "dynamics", "review",
                                     "model",     "open",       "access",   "science",  "mapping",
                                     "long-term", "data"};

// n words of the vocabulary, one blank apart.
inline std::string words(std::mt19937& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += kWords[rng() % std::size(kWords)];
  }
  return s;
}

// "Surname, X; Surname, Y; ...": a few hundred bytes, now and then past the 999 bytes
// of the author field, as large consortia are.
inline std::string authors(std::mt19937& rng) {
  const int count = rng() % 50 == 0 ? 120 : 4 + static_cast<int>(rng() % 24);
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i) s += "; ";
    s += kSurnames[rng() % std::size(kSurnames)];
    s += ", ";
    s += static_cast<char>('A' + rng() % 26);
  }
  return s;
}

inline std::string title(std::mt19937& rng) { return words(rng, 8 + static_cast<int>(rng() % 12)); }

inline std::string source(std::mt19937& rng) {
  return "JOURNAL OF " + words(rng, 2 + static_cast<int>(rng() % 3));
}

}  // namespace bench
