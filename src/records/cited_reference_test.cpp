// Tests of cited references: each Scopus layout read, the service's form written, and
// the run's knowledge used before the lists.
#include "records/cited_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace tav {
namespace {

// A small table in the layout of data/abbreviations/journals.tsv.
constexpr std::string_view kTable =
    "W\tJOURNAL\tJ\nW\tINTERNATIONAL\tINT\nW\tEDUCATION\tEDUC\nW\tSTATISTICS\tSTAT\n"
    "W\tCOMPUTATIONAL\tCOMPUT\nW\tGRAPHICAL\tGRAPH\nW\tDIGITAL\tDIGIT\n"
    "T\tLANCET RHEUMATOLOGY\tLANCET RHEUMATOL\nT\tCOMPUTERS INFORMATICS NURSING\tCIN-COMPUT INFORM "
    "NU\n";

// Nothing is learned here, so convert() finds no cited work and every case goes through the
// parser, the abbreviations and citedFormat().
TEST(CitedReference, ConvertsEachScopusLayout) {
  // A year in parentheses at the very end selects the newer reading, one further inside the older,
  // and none at all reads the whole text the newer way. Numbers are taken from the end, so in "43,
  // S1" the S1 is overwritten by 43, the volume. With one item left after the authors, as for
  // Shulman, that item is the source. For Caruso the known title keeps "Computers, Informatics,
  // Nursing" together; otherwise only "Nursing" would be the source.
  const struct {
    const char* what;
    std::string_view scopus;
    std::string_view service;
  } cases[] = {
      {"before 2023",
       "Ampélas, A., Télématique et transports en commun (2001) Les Cah. Numér., 2, pp. 213-238",
       "Ampélas A, 2001, LES CAH NUMÉR, V2, P213"},
      {"before 2023, volume (issue)",
       "Smith, J.R., A title (1999) Journal of Statistics, 12 (3), pp. 45-67",
       "Smith JR, 1999, J STAT, V12, P45"},
      {"2023-2024",
       "Adams S.J., Stone E., Title, Journal of Computational and Graphical Statistics, 401, pp. "
       "390-408, (2023)",
       "Adams SJ, 2023, J COMPUT GRAPH STAT, V401, P390"},
      {"2023-2024 volume and issue",
       "Bell M.L., Ebisu K., Environmental inequality, Journal of Education, 120, 12, pp. "
       "1699-1704, (2012)",
       "Bell ML, 2012, J EDUC, V120, P1699"},
      {"2025 on",
       "Cheng M.; Xue Y.; Cui M., Title, Spine (Phila Pa 1976), 50, pp. E128-E139, (2025)",
       "Cheng M, 2025, SPINE (PHILA PA 1976), V50, pE128"},
      {"a supplement as the issue", "Gould R., T, Teaching Statistics, 43, S1, pp. S11-S22, (2021)",
       "Gould R, 2021, TEACHING STAT, V43, pS11"},
      {"surnames without initials",
       "Kostoff, Toothman, Eberhart, Text mining, Journal of Education, 68, 3, pp. 223-253, (2001)",
       "Kostoff, 2001, J EDUC, V68, P223"},
      {"no authors", "The global epidemic of low back pain, Lancet Rheumatology, 5, (2023)",
       "[Anonymous], 2023, LANCET RHEUMATOL, V5"},
      {"a source with commas the list knows",
       "Caruso R., Title, Computers, Informatics, Nursing, 39, pp. 178-186, (2020)",
       "Caruso R, 2020, CIN-COMPUT INFORM NU, V39, P178"},
      {"word by word, cut at 20",
       "Lee K., T, International Journal of Digital Curation, 7, pp. 1-9, (2012)",
       "Lee K, 2012, INT J DIGIT CURATION, V7, P1"},
      {"a book: its title is the source", "Shulman L.S., Knowledge and teaching, (1987)",
       "Shulman LS, 1987, KNOWLEDGE AND TEACHING"},
      {"proceedings stay whole",
       "Broll B., T, In Proceedings of the 2017 ACM SIGCSE symposium, pp. 81-86, (2017)",
       "Broll B, 2017, PROCEEDINGS OF THE 2017 ACM SIGCSE SYMPOSIUM, P81"},
      {"no year", "Arcus at The Children's Hospital of Philadelphia",
       "[Anonymous], ARCUS AT THE CHILDREN'S HOSPITAL OF PHILADELPHIA"},
      {"a DOI",
       "Donoho D., 50 years, Journal of Computational and Graphical Statistics, 26, pp. 745-766, "
       "DOI: 10.1080/10618600.2017.1384734, (2017)",
       "Donoho D, 2017, J COMPUT GRAPH STAT, V26, P745, DOI 10.1080/10618600.2017.1384734"},
  };
  JournalAbbrevs abbrevs(kTable);
  // The converter holds a reference to abbrevs, which therefore has to be declared first and
  // outlive it.
  const CitedReferenceConverter converter(abbrevs);
  for (const auto& c : cases) EXPECT_EQ(converter.convert(c.scopus), c.service) << c.what;
}

// learn() fills two stores that convert() consults in turn: the cited works by key, whose stored
// text is returned unchanged, and then the journal abbreviations for a work whose key is not
// found.
TEST(CitedReference, WritesAWorkTheRunCitesAsTheServiceDoes) {
  JournalAbbrevs abbrevs(kTable);
  CitedReferenceConverter converter(abbrevs);
  Record service;
  service.addPlainField("SO", "JOURNAL OF NURSING SCHOLARSHIP");
  service.addPlainField("J9", "J NURS SCHOLARSHIP");
  // The three works are separate lines of one CR field, and learn() keys each line by itself.
  service.addPlainField("CR",
                        "Brennan PF, 2015, J NURS SCHOLARSHIP, V47, P477, DOI 10.1111/jnu.12159");
  service.continueField("De Veaux RD, 2017, ANNU REV STAT APPL, V4, P15");
  // "Matt" is not initials, so the surname is read as "Burton Matt". citedServiceKeys() adds a key
  // for "Burton" alone, burton|2017|43|33, and that is the one the Scopus reference "Burton M."
  // meets.
  service.continueField("Burton Matt, 2017, Bulletin of the Association, V43, P33");
  converter.learn(service);
  // The key leaves out the source, so "Annual Review" still finds the De Veaux item once the
  // accent is folded. The first case gains a DOI that its Scopus text lacks. The last differs only
  // in its page, 500 for 477, so its key misses and the reference is formatted afresh with the J9
  // learned from SO.
  const struct {
    const char* what;
    std::string_view scopus;
    std::string_view service;
  } cases[] = {
      {"the same work, word for word",
       "Brennan P.F., Bakken S., Nursing needs big data, Journal of Nursing Scholarship, 47, pp. "
       "477-484, (2015)",
       "Brennan PF, 2015, J NURS SCHOLARSHIP, V47, P477, DOI 10.1111/jnu.12159"},
      {"accents and case ignored", "De Véaux R.D., T, Annual Review, 4, pp. 15-28, (2017)",
       "De Veaux RD, 2017, ANNU REV STAT APPL, V4, P15"},
      {"a given name in the service's form",
       "Burton M., T, Bulletin of the Association, 43, pp. 33-36, (2017)",
       "Burton Matt, 2017, Bulletin of the Association, V43, P33"},
      {"another page: the run's J9 still serves",
       "Brennan P.F., Other, Journal of Nursing Scholarship, 47, pp. 500-510, (2015)",
       "Brennan PF, 2015, J NURS SCHOLARSHIP, V47, P500"},
  };
  for (const auto& c : cases) EXPECT_EQ(converter.convert(c.scopus), c.service) << c.what;
}

TEST(CitedReference, ReadsTheServicesForm) {
  // The letter before a page is dropped whether "P" or "p", so "pS16" gives "S16". An item counts
  // as a page only after a source has been read and if it holds no blank. "[Anonymous]" leaves the
  // surname empty.
  const struct {
    std::string_view in;
    std::string surname, year, source, volume, page, doi;
  } cases[] = {
      {"Donoho D, 2017, J COMPUT GRAPH STAT, V26, P745, DOI 10.1080/x", "Donoho", "2017",
       "J COMPUT GRAPH STAT", "26", "745", "10.1080/x"},
      {"De Veaux RD, 2017, ANNU REV STAT APPL, V4, pS16", "De Veaux", "2017", "ANNU REV STAT APPL",
       "4", "S16", ""},
      {"[Anonymous], 2020, NATURE", "", "2020", "NATURE", "", "", ""},
      {"Anderson P., 2014, An undergraduate degree in data science., P145", "Anderson", "2014",
       "An undergraduate degree in data science.", "", "145", ""},
  };
  for (const auto& c : cases) {
    const CitedParts p = citedFromService(c.in);
    EXPECT_EQ(p.surname, c.surname) << c.in;
    EXPECT_EQ(p.year, c.year) << c.in;
    EXPECT_EQ(p.source, c.source) << c.in;
    EXPECT_EQ(p.volume, c.volume) << c.in;
    EXPECT_EQ(p.page, c.page) << c.in;
    EXPECT_EQ(p.doi, c.doi) << c.in;
    // Four characters compare only the start of the author. For the anonymous item they show that
    // an empty author is written as "[Anonymous]" again.
    EXPECT_EQ(citedFormat(p).substr(0, 4), std::string(c.in.substr(0, 4))) << c.in;
  }
}

TEST(CitedReference, FoldsNamesWithoutCaseAndAccents) {
  // The two-byte letters are looked up by code point: "ü" is C3 BC, giving U+00FC and so "u". "中"
  // begins with E4, outside the folded range C3 to C5, and its bytes pass through unchanged.
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"Müller", "muller"},       {"ÅSTRÖM", "astrom"}, {"Łukasz", "lukasz"},
      {"Øre-Stein", "ore-stein"}, {"Plain", "plain"},   {"中", "中"},
  };
  for (const auto& c : cases) EXPECT_EQ(citedFoldName(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tav
