// The column lists and the record file, each written by one pass over the working table.
#include "convert/record_output.h"

#include "base/text.h"
#include "console/alt_file.h"
#include "console/line_output.h"
#include "convert/stages.h"
#include "table/area_registry.h"
#include "table/field_names.h"

namespace tav {
namespace {

// Statement numbers of one column pass: go to the top, name the file, echo on, the
// first value, skip, the loop test, each further value, skip.
struct ColumnLines {
  int top, name, echo, first, skip, test, next, nextSkip;
};

constexpr ColumnLines kTitleLines{140, 141, 142, 144, 145, 146, 147, 148};
constexpr ColumnLines kSourceLines{151, 152, 153, 155, 156, 157, 158, 159};
constexpr ColumnLines kAuthorLines{163, 164, 165, 167, 168, 169, 170, 171};
constexpr int kLineConsoleOff = 138;
constexpr int kLineCloseSources = 161;

constexpr int kLineWosTop = 174;
constexpr int kLineWosName = 175;
constexpr int kLineWosEcho = 176;
constexpr int kLineHeader = 177;
constexpr int kLineVersion = 178;
constexpr int kLineHeaderGap = 179;
constexpr int kLineRecordTest = 180;
constexpr int kLineType = 181;
constexpr int kLineAuthors = 182;
constexpr int kLineFlagClear = 183;
constexpr int kLineSemicolonTest = 184;
constexpr int kLineSingleAuthor = 185;
constexpr int kLineSingleFlag = 186;
constexpr int kLineFirstAuthor = 188;
constexpr int kLineSeveralFlag = 189;
constexpr int kLineFirstCut = 190;
constexpr int kLineInnerTest = 191;
constexpr int kLineInnerAuthor = 192;
constexpr int kLineInnerCut = 193;
constexpr int kLineLastAuthor = 195;
constexpr int kLineTitle = 197;
constexpr int kLineSource = 198;
constexpr int kLineGap = 199;
constexpr int kLineSkip = 200;
constexpr int kLineCloseWos = 203;

// The trade mark sign is the one byte 0x99 of the Windows Western code page.
const std::string kHeader = "FN Thomson Reuters Web of Science\x99 FastSave";

const Value kSemicolon(";");

// Notes the file named last as written when the alternate file is open.
void noteWritten(std::string_view fileName, std::vector<std::string>& written) {
  if (!SET(kSetAlternateFile).text().empty()) written.emplace_back(fileName);
}

void columnPass(CallFrame& proc, const ColumnLines& at, std::string_view fileName,
                std::string_view fieldName, std::vector<std::string>& written) {
  KeyPoller poll;
  FieldRef field(fieldName);
  proc.setLine(at.top);
  DBGOTOP();
  proc.setLine(at.name);
  SET(kSetAlternateFile, Value(fileName), Value(false));
  noteWritten(fileName, written);
  proc.setLine(at.echo);
  SET(kSetAlternate, Value("on"));
  proc.setLine(at.first);
  QQOUT(TRIM(fieldRead(field)));
  proc.setLine(at.skip);
  DBSKIP();
  for (;;) {
    poll();
    proc.setLine(at.test);
    if (DBEOF()) break;
    proc.setLine(at.next);
    QOUT(TRIM(fieldRead(field)));
    proc.setLine(at.nextSkip);
    DBSKIP();
  }
}

// The authors after the first semicolon. The authors are moved into SUBSTR, which cuts
// them in place, once the semicolon is found: a copy would cost a list of hundreds of
// bytes per author.
void cutAuthor(WorkingValue& authors) {
  const Value start(AT(kSemicolon, *authors).integer() + 1);
  authors = SUBSTR(authors.take(), start);
}

// "AU " and the text before the first semicolon, then each further author behind two
// blanks; only the rest after the last semicolon is trimmed.
void writeAuthors(CallFrame& proc, WorkingValue& authors, Value& flag) {
  proc.setLine(kLineSemicolonTest);
  if (!textContains(kSemicolon, *authors).logical()) {
    proc.setLine(kLineSingleAuthor);
    QOUT(textPlus(Value("AU "), TRIM(*authors)));
    proc.setLine(kLineSingleFlag);
    flag = Value(1);
    return;
  }
  proc.setLine(kLineFirstAuthor);
  QOUT(textPlus(Value("AU "),
                SUBSTR(*authors, Value(1), Value(AT(kSemicolon, *authors).integer() - 1))));
  proc.setLine(kLineSeveralFlag);
  flag = Value(1);
  proc.setLine(kLineFirstCut);
  cutAuthor(authors);
  for (;;) {
    proc.setLine(kLineInnerTest);
    if (!textContains(kSemicolon, *authors).logical()) break;
    proc.setLine(kLineInnerAuthor);
    QOUT(textPlus(Value("  "),
                  SUBSTR(*authors, Value(1), Value(AT(kSemicolon, *authors).integer() - 1))));
    proc.setLine(kLineInnerCut);
    cutAuthor(authors);
  }
  proc.setLine(kLineLastAuthor);
  QOUT(textPlus(Value("  "), TRIM(*authors)));
}

void recordPass(CallFrame& proc, std::vector<std::string>& written) {
  WorkingValue authors("VAU");
  // Whether the record's authors are written: the pass's own, no working value, since
  // nothing reads it by name (the rewrite keeps a flag of its own).
  Value flag;
  KeyPoller poll;
  FieldRef au("AU"), ti("TI"), so("SO");
  proc.setLine(kLineWosTop);
  DBGOTOP();
  proc.setLine(kLineWosName);
  SET(kSetAlternateFile, Value(kOutputFiles[3]), Value(false));
  noteWritten(kOutputFiles[3], written);
  proc.setLine(kLineWosEcho);
  SET(kSetAlternate, Value("on"));
  proc.setLine(kLineHeader);
  QQOUT(Value(kHeader));
  proc.setLine(kLineVersion);
  QOUT(Value("VR 1.0"));
  proc.setLine(kLineHeaderGap);
  QOUT();
  for (;;) {
    poll();
    proc.setLine(kLineRecordTest);
    if (DBEOF()) break;
    proc.setLine(kLineType);
    QOUT(Value("PT J"));
    proc.setLine(kLineAuthors);
    authors = TRIM(fieldRead(au));
    proc.setLine(kLineFlagClear);
    flag = Value(0);
    writeAuthors(proc, authors, flag);
    proc.setLine(kLineTitle);
    QOUT(textPlus(Value("TI "), TRIM(fieldRead(ti))));
    proc.setLine(kLineSource);
    QOUT(textPlus(Value("SO "), TRIM(fieldRead(so))));
    proc.setLine(kLineGap);
    QOUT();
    proc.setLine(kLineSkip);
    DBSKIP();
  }
  proc.setLine(kLineCloseWos);
  SET(kSetAlternateFile, Value(""));
}

}  // namespace

std::vector<std::string> writeOutputs(CallFrame& proc) {
  std::vector<std::string> written;
  proc.setLine(kLineConsoleOff);
  SET(kSetConsole, Value("off"));
  columnPass(proc, kTitleLines, kOutputFiles[0], "TI", written);
  columnPass(proc, kSourceLines, kOutputFiles[1], "SO", written);
  proc.setLine(kLineCloseSources);
  SET(kSetAlternateFile, Value(""));
  columnPass(proc, kAuthorLines, kOutputFiles[2], "AU", written);
  recordPass(proc, written);
  return written;
}

}  // namespace tav
