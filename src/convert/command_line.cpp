// The program's command line: the options, the usage text and the version line.
#include "convert/command_line.h"

#include <array>
#include <cstdio>
#include <utility>

#include "base/export_format.h"
#include "base/file_find.h"
#include "base/file_io.h"
#include "base/text.h"

#include "convert/command_line_platform.h"
#include "records/record_filter.h"

namespace tav {
namespace {

// Set by the build from the one version of the project.
constexpr std::string_view kVersion = TAVRIN_VERSION;

// The exit codes of every system; the usage text lists them in this order, then the
// system's own.
constexpr std::array kExitCodes = {
    ExitCodeUse{0,
                "the conversion ended, data.txt was missing, the run was cancelled\n"
                "with a key, an option answered, or the records were written or checked"},
    ExitCodeUse{1,
                "Quit was chosen in an error alert, or standard input ended while\n"
                "an alert or the first prompt waited (a line or report goes to\n"
                "standard error), the run-time failed (also logged in qv_out.log),\n"
                "or this text could not be written; records: an input or the output\n"
                "could not be read or written, or the memory ran out"},
    ExitCodeUse{kExitUsage,
                "the command line was not understood; nothing was done; data.txt is\n"
                "an export in plain text (run tavrin --plain data.txt); records: an\n"
                "input is not an export, or the output is one of the inputs"},
};

// The closing blank line sets off the "Keys:" heading that cmdUsage appends next. Lines stay
// within 79 characters and without trailing blanks, which the UsageText test checks.
constexpr std::string_view kUsageHead =
    "Usage: tavrin [--help | --version]\n"
    "       tavrin --plain [-o FILE] [--keep-duplicates] [--dropped FILE]\n"
    "                      [FILTER...] [EXPORT...]\n"
    "       tavrin --tab   [-o FILE] [--keep-duplicates] [--dropped FILE]\n"
    "                      [FILTER...] [EXPORT...]\n"
    "       tavrin --check [FILTER...] [EXPORT...]\n"
    "       tavrin EXPORT...\n"
    "\n"
    "Run without arguments in the folder that holds data.txt, an export saved\n"
    "with the \"fast save\" option of the Web of Science service in its\n"
    "tab-delimited Windows format. The program says what it does, waits for a\n"
    "key and then converts, writing into the same folder:\n"
    "  wos.txt                          the records in the plain-text record format\n"
    "  ti.txt, so.txt, au.txt           titles, sources, author strings, one a line\n"
    "  data2.txt, temp.dbf, tavrin.dbf  intermediate files, left in place\n"
    "Every run writes them all anew; data.txt is only read.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and end\n"
    "  --version      show the name and version and end\n"
    "\n"
    "Complete records: the exports named (data.txt when none is), tab-delimited,\n"
    "plain text or Scopus CSV in any mix and encoding, merged into one file with\n"
    "every field; a record with the UT (else the DI) of an earlier one is\n"
    "dropped, and so is a Scopus record that a record of the service matches\n"
    "(same DOI, or title, first author and year); its references are written\n"
    "in the service's form.\n"
    "No screen, no key: a report goes to standard error.\n"
    "  --plain            write plain text to records.txt\n"
    "  --tab              write tab-delimited text to records-tab.txt\n"
    "  --check            only report: records, warnings, tags filled\n"
    "  -o FILE            write FILE instead (- is standard output; a device\n"
    "                     or FIFO is written in place, never replaced)\n"
    "  --keep-duplicates  write every record\n"
    "  --dropped FILE     list each record not written in FILE (CSV): its input,\n"
    "                     line and reason, and for a duplicate the record kept\n"
    "Filters, after the duplicates are dropped (a record must pass them all):\n"
    "  --years SPAN       PY in 2010-2020, 2015-, -2019 or 2020 (a record without\n"
    "                     PY by its EA or DA year; one without any year is kept)\n"
    "  --type LIST        a DT type of the list, such as Article,Review\n"
    "  --language LIST    an LA language of the list, such as English\n"
    "  --with TAGS        only records that hold these tags, such as CR\n"
    "An EXPORT of - is standard input. Exports named without an option are\n"
    "written as plain text to records.txt in the folder of the first. An old\n"
    "output is replaced only once the new one is complete.\n"
    "\n";

// Continuation lines of a meaning, indented under its first line.
void appendIndented(std::string& out, std::string_view text, std::string_view indent) {
  // The indent follows every newline, so a meaning must not end in one: that would leave a line of
  // blanks. appendExitCode adds the last newline itself.
  for (const char c : text) {
    out += c;
    if (c == '\n') out += indent;
  }
}

// The code fills a column of six characters, the same width as the indent of the continuation
// lines: 0 becomes "  0   " and 129 becomes "  129 ". A code of four digits would touch its
// meaning, and resize would cut a longer one.
void appendExitCode(std::string& out, const ExitCodeUse& use) {
  std::string line = "  " + std::to_string(use.code);
  line.resize(6, ' ');
  out += line;
  appendIndented(out, use.meaning, "      ");
  out += '\n';
}

}  // namespace

// The system's parts come from whichever command_line_*.cpp is linked in. Its codes follow the
// common ones, so the list ascends only while they are greater than 2.
std::string cmdUsage() {
  std::string out(kUsageHead);
  out += cmdSystemKeys();
  out += "\nExit codes:\n";
  for (const ExitCodeUse& use : kExitCodes) appendExitCode(out, use);
  for (const ExitCodeUse& use : cmdSystemExitCodes()) appendExitCode(out, use);
  return out;
}

std::string cmdVersion() { return "tavrin " + std::string(kVersion) + "\n"; }

namespace {

// Matches whole words, case included. "--HELP" and "--help=1" therefore fall through to takeWord,
// which refuses them.
bool isAnswerOption(std::string_view word) {
  return word == "--help" || word == "-h" || word == "--version";
}

// The complaint is a fragment without a final stop or newline, since the pointer to --help is
// joined to it. convert stays false and records empty, which tells the caller that there is
// nothing to run.
CommandAnswer refused(std::string_view complaint) {
  CommandAnswer answer;
  answer.exitCode = kExitUsage;
  answer.err = "tavrin: " + std::string(complaint) + "; 'tavrin --help' shows the usage\n";
  return answer;
}

CommandAnswer unknownWord(std::string_view word) {
  return refused("unknown argument '" + textShownName(word) + "'");
}

CommandAnswer answerOptions(std::span<const std::string_view> words) {
  // Every word is checked before anything is answered, so "--help data.txt" is refused for
  // data.txt instead of showing the usage.
  for (const std::string_view word : words) {
    if (!isAnswerOption(word)) return unknownWord(word);
  }
  CommandAnswer answer;
  // front() needs at least one word; cmdDecide comes here only after it has found an answer
  // option.
  answer.out = words.front() == "--version" ? cmdVersion() : cmdUsage();
  return answer;
}

// The words of the complete-records mode, as they were met.
struct RecordsWords {
  // Empty until a mode option is met, which lets takeWord detect a conflict and recordsAnswer fall
  // back to kPlain.
  std::optional<RecordsMode> mode;
  // A view into the caller's words, kept so that a conflict can be reported with the option as
  // typed.
  std::string_view modeWord;
  std::optional<std::string> output;
  std::optional<std::string> dropped;
  bool keepDuplicates = false;
  // Set by any word that starts with "-" except "-" alone, filters included; defaultOutput chooses
  // the folder by it.
  bool anyOption = false;
  std::vector<std::string> inputs;
  RecordFilters filters;
};

// Takes the value of a filter option (the word after it) into the filters; an empty
// optional when it was understood.
std::optional<CommandAnswer> takeFilter(std::string_view option, std::string_view value,
                                        RecordFilters& filters) {
  const std::string named = std::string(option) + " " + textShownName(value);
  if (option == "--years") {
    // A span can be given once, while a repeated --type, --language or --with adds its names to
    // the list already there.
    if (filters.years) return refused("--years is given twice");
    filters.years = filterParseYears(value);
    if (!filters.years) {
      return refused(named + ": not a span of years (2010-2020, 2015-, -2019 or 2020)");
    }
    return std::nullopt;
  }
  std::vector<std::string> names = filterParseList(value);
  if (names.empty()) return refused(option == "--with" ? named + ": no tag" : named + ": no name");
  // Whatever is neither --type nor --language counts as --with here. That holds because takeWord
  // passes on only words that isFilterOption accepts.
  std::vector<std::string>& list = option == "--type"       ? filters.types
                                   : option == "--language" ? filters.languages
                                                            : filters.withTags;
  // Tags are put in upper case before the check, so cr is tested and stored as CR; types and
  // languages are stored as filterParseList returned them. A bad tag may leave earlier ones in the
  // list, which does no harm because recordsAnswer then drops everything gathered.
  for (std::string& name : names) {
    if (option == "--with") {
      name = textUpper(name);
      if (!exportIsTag(name)) {
        return refused(named + ": a tag is two letters or digits, such as CR or AB");
      }
    }
    list.push_back(std::move(name));
  }
  return std::nullopt;
}

// Must agree with takeFilter: an option added only here would have its value treated as a list of
// tags.
bool isFilterOption(std::string_view word) {
  return word == "--years" || word == "--type" || word == "--language" || word == "--with";
}

// Takes one word (and the next, for -o); an empty optional when it was understood.
std::optional<CommandAnswer> takeWord(std::span<const std::string_view> words, std::size_t& at,
                                      RecordsWords& got) {
  const std::string_view word = words[at];
  // A lone "-" is an input, not an option. An empty word does not start with "-" either, so it has
  // to be refused here or it would become an input without a name.
  if (!word.starts_with('-') || word == "-") {
    if (word.empty()) return unknownWord(word);
    got.inputs.emplace_back(word);
    return std::nullopt;
  }
  got.anyOption = true;
  if (word == "--keep-duplicates") {
    got.keepDuplicates = true;
    return std::nullopt;
  }
  if (isFilterOption(word)) {
    // The next word is the value even when it starts with "-", as "--years -2019" requires. Moving
    // the index onto it keeps the loop in recordsAnswer from reading it again as a word of its
    // own.
    if (at + 1 == words.size()) return refused(std::string(word) + " needs a value");
    return takeFilter(word, words[++at], got.filters);
  }
  if (word == "-o" || word == "--dropped") {
    std::optional<std::string>& name = word == "-o" ? got.output : got.dropped;
    if (name) return refused(std::string(word) + " is given twice");
    // An empty name is refused because an empty string in the request's dropped field stands for
    // no list at all. "-" passes as a name.
    if (at + 1 == words.size() || words[at + 1].empty()) {
      return refused(std::string(word) + " needs a file name");
    }
    name = std::string(words[++at]);
    return std::nullopt;
  }
  // An unknown word is provisionally mapped to kCheck; the next test refuses it before the value
  // is used.
  const RecordsMode mode = word == "--plain" ? RecordsMode::kPlain
                           : word == "--tab" ? RecordsMode::kTab
                                             : RecordsMode::kCheck;
  if (word != "--plain" && word != "--tab" && word != "--check") return unknownWord(word);
  // Repeating the same mode is accepted, so "--plain --plain" equals "--plain". Two different
  // modes are refused, named in the order they were met.
  if (got.mode && *got.mode != mode) {
    return refused(std::string(got.modeWord) + " and " + std::string(word) +
                   " cannot be given together");
  }
  got.mode = mode;
  got.modeWord = word;
  return std::nullopt;
}

// The output's name when -o gave none.
std::string defaultOutput(const RecordsWords& got) {
  // An empty mode compares unequal to kTab and so gets the plain-text name. For --check the name
  // returned here is cleared later by recordsAnswer.
  if (got.mode == RecordsMode::kTab) return "records-tab.txt";
  if (got.anyOption || got.inputs.empty()) return "records.txt";
  // Exports dropped on the program's icon come without options: the output goes where
  // they are, not into whatever folder the program was started in.
  const std::string& first = got.inputs.front();
  // Cutting off the last component keeps the folder with its separator: "in/a.txt" has 8
  // characters and "a.txt" 5, so "in/" remains and the result is "in/records.txt". A bare name
  // leaves nothing in front.
  return std::string(first.substr(0, first.size() - fsLastComponent(first).size())) + "records.txt";
}

CommandAnswer recordsAnswer(std::span<const std::string_view> words) {
  RecordsWords got;
  // takeWord may advance the index past an option's value. The first complaint ends the reading,
  // so only one is ever reported.
  for (std::size_t at = 0; at < words.size(); ++at) {
    if (std::optional<CommandAnswer> complaint = takeWord(words, at, got)) return *complaint;
  }
  // Tested after all words are read, so the order of --check and the file options does not matter.
  // When both -o and --dropped are given, -o is the one named.
  if (got.mode == RecordsMode::kCheck && (got.output || got.dropped)) {
    return refused(std::string("--check writes nothing, so ") + (got.output ? "-o" : "--dropped") +
                   " cannot go with it");
  }
  RecordsRequest request;
  request.mode = got.mode.value_or(RecordsMode::kPlain);
  request.keepDuplicates = got.keepDuplicates;
  request.filters = std::move(got.filters);
  // defaultOutput runs even when -o was given, and after the filters were moved out of got; it
  // must not read them.
  request.output = got.output.value_or(defaultOutput(got));
  // Kept apart from the name because "-o records.txt" and the default give the same string.
  request.outputNamed = got.output.has_value();
  request.dropped = got.dropped.value_or("");
  request.inputsNamed = !got.inputs.empty();
  request.inputs = got.inputs.empty() ? std::vector<std::string>{"data.txt"} : got.inputs;
  // defaultOutput has supplied a name even for --check; clearing it leaves the request without an
  // output.
  if (request.mode == RecordsMode::kCheck) request.output.clear();
  CommandAnswer answer;
  answer.records = std::move(request);
  return answer;
}

}  // namespace

CommandAnswer cmdDecide(std::span<const std::string_view> words) {
  if (words.empty()) {
    CommandAnswer answer;
    answer.convert = true;
    return answer;
  }
  // The scan covers the values of options too: in "-o -h" the -h is found first, and answerOptions
  // then refuses -o. No help or version word therefore reaches takeWord.
  for (const std::string_view word : words) {
    if (isAnswerOption(word)) return answerOptions(words);
  }
  return recordsAnswer(words);
}

void cmdExpandInputs(std::vector<std::string>& inputs) {
  // Built apart from inputs, since adding to the vector being walked could invalidate the loop.
  // The order of the inputs is kept, and a file matched by two of them appears twice.
  std::vector<std::string> expanded;
  for (std::string& input : inputs) {
    std::vector<std::string> found;
    if (input.find_first_of("*?") != std::string::npos) found = fsFindFiles(input);
    // Empty both for a name without wildcards and for a pattern without a match; either way the
    // input is passed on as it was given.
    if (found.empty()) {
      expanded.push_back(std::move(input));
    } else {
      for (std::string& f : found) expanded.push_back(std::move(f));
    }
  }
  inputs = std::move(expanded);
}

}  // namespace tav
