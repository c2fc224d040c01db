// The rewrite of data.txt, tab-separated, to data2.txt, comma/quote delimited, piece by piece.
#include "convert/data_file_rewrite.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/call_stack.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/file_ops.h"
#include "base/text.h"
#include "convert/data_file_decode.h"
#include "convert/stages.h"

namespace tav {
namespace {

// The piece size is part of the output's definition: replacements see one piece at a
// time, so a CR LF split across two pieces becomes CR CR LF.
constexpr int kPiece = 300;

constexpr int kLineOpen = 21;
constexpr int kLineErase = 22;
constexpr int kLineCreate = 23;
constexpr int kLineFirstFlag = 25;
constexpr int kLineSpace = 27;
constexpr int kLineRead = 28;
constexpr int kLineTestFirst = 29;
constexpr int kLineCutFirstLine = 30;
constexpr int kLineQuote = 31;
constexpr int kLineFirstDone = 32;
constexpr int kLineDrop255 = 34;
constexpr int kLineDrop254 = 35;
constexpr int kLineTab = 36;
constexpr int kLineLf = 40;
constexpr int kLineCrCr = 41;
constexpr int kLineTestLast = 45;
constexpr int kLineTrimLast = 46;
constexpr int kLineWriteLast = 47;
constexpr int kLineLeave = 48;
constexpr int kLineWriteFull = 50;
constexpr int kLineLoopEnd = 51;
constexpr int kLineCloseIn = 54;
constexpr int kLineCloseOut = 55;

struct Texts {
  Value lf{"\n"};
  Value tab{"\t"};
  Value separator{"\",\""};
  Value crLf{"\r\n"};
  Value crCr{"\r\r"};
  Value cr{"\r"};
  Value quote{"\""};
  Value byte255{std::string(1, '\xFF')};
  Value byte254{std::string(1, '\xFE')};
  Value empty{""};
};

// Sub codes of the rewrite's own file errors.
constexpr int kSubOpen = 2016;
constexpr int kSubCreate = 2017;
constexpr int kSubRead = 2018;
constexpr int kSubWrite = 2019;

// A failed file step of the rewrite, raised as a run-time error with FERROR's code.
// Retry and Quit only: a run that went on past the step would convert what an earlier
// export left in data2.txt, or nothing, and end as if it had worked.
// The record is made at the first failure only: reads pass here for every piece.
class StepFailure {
 public:
  StepFailure(std::string_view operation, int genCode, int subCode, std::string_view file)
      : operation_(operation), genCode_(genCode), subCode_(subCode), file_(file) {}
  // Returns Retry, the one answer the record allows; Quit ends the run. One record
  // serves every try, so that its count of tries goes up.
  ErrorAnswer raise() {
    if (!rec_) {
      rec_ = errNew("BASE", genCode_, subCode_, kCanRetry);
      rec_->fileName = file_;
    }
    const CallFrame frame(operation_);
    rec_->osCode = static_cast<int>(FERROR().integer());
    return errLaunch(*rec_);
  }

 private:
  std::string_view operation_;
  int genCode_;
  int subCode_;
  std::string_view file_;
  std::optional<ErrorRecord> rec_;
};

// FREAD that tells a failed read from the end of the export: the failure is raised, and
// retry reads again from where the failed read began.
Value readPiece(const Value& handle, Value& piece, int count) {
  Value got;
  StepFailure failure("FREAD", kGenRead, kSubRead, "data.txt");
  errRetryWith(
      [&] {
        got = FREAD(handle, &piece, Value(count));
        return got.integer() != 0 || FERROR().integer() == 0;
      },
      [&] { return failure.raise(); });
  return got;
}

// FWRITE of the first `count` bytes of the text (all of it when absent) that does not
// stop short: a failure is raised, and retry writes the bytes not yet written.
void writePiece(const Value& handle, const Value& text, std::optional<std::int64_t> count = {}) {
  const auto size = static_cast<std::int64_t>(text.text().size());
  const std::int64_t wanted = count ? std::min(*count, size) : size;
  std::int64_t done = 0;
  StepFailure failure("FWRITE", kGenWrite, kSubWrite, "data2.txt");
  errRetryWith(
      [&] {
        if (done == 0) {
          done = count ? FWRITE(handle, text, Value(*count)).integer()
                       : FWRITE(handle, text).integer();
        } else {
          const Value rest(text.text().substr(static_cast<std::size_t>(done),
                                              static_cast<std::size_t>(wanted - done)));
          done += FWRITE(handle, rest).integer();
        }
        return done >= wanted;
      },
      [&] { return failure.raise(); });
}

// Raw bytes taken from the export per read while decoding; the decoded bytes not yet
// handed out stay below twice this, whatever the export's size.
constexpr std::size_t kRawChunk = 4096;

// The export read through the decoder, piece by piece: each read fills the piece from its
// first byte with as many decoded bytes as it holds, fewer only at the end of the export,
// as a read of the raw file would.
class DecodedPieces {
 public:
  Value read(const Value& handle, Value& piece);

 private:
  DataFileDecoder decoder_;
  Value raw_{std::string(kRawChunk, ' ')};
  std::string decoded_;
  std::size_t handedOut_ = 0;
  bool ended_ = false;
};

Value DecodedPieces::read(const Value& handle, Value& piece) {
  std::string& into = piece.text();
  while (decoded_.size() - handedOut_ < into.size() && !ended_) {
    decoded_.erase(0, handedOut_);
    handedOut_ = 0;
    const std::int64_t got = readPiece(handle, raw_, static_cast<int>(kRawChunk)).integer();
    if (got <= 0) {
      decoder_.finish(decoded_);
      ended_ = true;
    } else {
      decoder_.feed(std::string_view(raw_.text()).substr(0, static_cast<std::size_t>(got)),
                    decoded_);
    }
  }
  const std::size_t n = std::min(into.size(), decoded_.size() - handedOut_);
  decoded_.copy(into.data(), n, handedOut_);
  handedOut_ += n;
  return Value(static_cast<std::int64_t>(n));
}

// Reads the start of the export, decoded, up to its first LF, and puts the file back at
// its start for the rewrite.
DataFileLayout readDataFileLayout(const Value& handle) {
  DataFileLayout layout;
  DataFileDecoder decoder;
  std::string head;
  Value raw(std::string(kRawChunk, ' '));
  // Up to the first LF, or far enough to know there is none within the limit.
  while (head.find('\n') == std::string::npos && head.size() < kExportFirstLineLimit) {
    const auto got = static_cast<std::size_t>(readPiece(handle, raw, kRawChunk).integer());
    if (got == 0) {
      decoder.finish(head);
      break;
    }
    decoder.feed(std::string_view(raw.text()).substr(0, got), head);
  }
  fsSeek(static_cast<FileHandle>(handle.integer()), 0, kSeekStart);
  layout.decode = !decoder.passesThrough();
  if (const auto tags = dataFileTagLine(head)) layout.fields = importFieldNames(*tags);
  return layout;
}

// Opens data.txt, erases data2.txt and creates it anew; a step that fails is raised and
// retried as a whole until it succeeds or the run ends.
void openFiles(CallFrame& proc, WorkingValue& inFile, WorkingValue& outFile) {
  proc.setLine(kLineOpen);
  StepFailure openFailure("FOPEN", kGenOpen, kSubOpen, "data.txt");
  errRetryWith(
      [&] {
        inFile = FOPEN(Value("data.txt"));
        return (*inFile).integer() != kNoFile;
      },
      [&] { return openFailure.raise(); });
  StepFailure createFailure("FCREATE", kGenCreate, kSubCreate, "data2.txt");
  errRetryWith(
      [&] {
        proc.setLine(kLineErase);
        FERASE(Value("data2.txt"));
        proc.setLine(kLineCreate);
        outFile = FCREATE(Value("data2.txt"));
        return (*outFile).integer() != kNoFile;
      },
      [&] { return createFailure.raise(); });
}

}  // namespace

DataFileLayout rewriteDataFile(CallFrame& proc) {
  static const Texts t;
  WorkingValue inFile("INFILE"), outFile("OUTFILE"), buffer("BUFFER"), got("V1"), kept("V2");
  // Whether the export's first line is cut off yet: the stage's own, no working value,
  // since nothing reads it by name (the record pass keeps a flag of its own).
  Value firstDone;
  KeyPoller poll;
  DecodedPieces decoded;

  openFiles(proc, inFile, outFile);
  const DataFileLayout layout = readDataFileLayout(*inFile);
  proc.setLine(kLineFirstFlag);
  firstDone = Value(0);
  for (;;) {
    poll();
    proc.setLine(kLineSpace);
    buffer = SPACE(Value(kPiece));
    proc.setLine(kLineRead);
    got = layout.decode ? decoded.read(*inFile, buffer.value())
                        : readPiece(*inFile, buffer.value(), kPiece);
    proc.setLine(kLineTestFirst);
    if (firstDone.integer() == 0) {
      proc.setLine(kLineCutFirstLine);
      const Value start(AT(t.lf, *buffer).integer() + 1);
      buffer = SUBSTR(buffer.take(), start);
      proc.setLine(kLineQuote);
      buffer = textPlus(t.quote, *buffer);
      proc.setLine(kLineFirstDone);
      firstDone = Value(1);
    }
    proc.setLine(kLineDrop255);
    buffer = STRTRAN(buffer.take(), t.byte255, t.empty);
    proc.setLine(kLineDrop254);
    buffer = STRTRAN(buffer.take(), t.byte254, t.empty);
    proc.setLine(kLineTab);
    buffer = STRTRAN(buffer.take(), t.tab, t.separator);
    proc.setLine(kLineLf);
    buffer = STRTRAN(buffer.take(), t.lf, t.crLf);
    proc.setLine(kLineCrCr);
    buffer = STRTRAN(buffer.take(), t.crCr, t.cr);
    proc.setLine(kLineTestLast);
    if ((*got).integer() < kPiece) {
      proc.setLine(kLineTrimLast);
      kept = LEN(TRIM(*buffer));
      proc.setLine(kLineWriteLast);
      writePiece(*outFile, *buffer, (*kept).integer());
      proc.setLine(kLineLeave);
      break;
    }
    proc.setLine(kLineWriteFull);
    writePiece(*outFile, *buffer);
    proc.setLine(kLineLoopEnd);
  }
  proc.setLine(kLineCloseIn);
  FCLOSE(*inFile);
  proc.setLine(kLineCloseOut);
  FCLOSE(*outFile);
  return layout;
}

}  // namespace tav
