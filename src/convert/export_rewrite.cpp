// The export rewrite: data.txt, tab-separated, to data2.txt, comma/quote delimited, piece by piece.
#include <algorithm>

#include "base/file_io.h"
#include "base/file_ops.h"
#include "base/text.h"
#include "convert/export_decode.h"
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

// Raw bytes taken from the export per read while decoding; the decoded bytes not yet
// handed out stay below twice this, whatever the export's size.
constexpr std::size_t kRawChunk = 4096;

// The export read through the decoder, piece by piece: each read fills the piece from its
// first byte with as many decoded bytes as it holds, fewer only at the end of the export,
// as a read of the raw file would. A read that fails ends the export there.
class DecodedPieces {
 public:
  Value read(const Value& handle, Value& piece);

 private:
  ExportDecoder decoder_;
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
    const std::int64_t got = FREAD(handle, &raw_, Value(static_cast<int>(kRawChunk))).integer();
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

}  // namespace

ExportLayout readExportLayout() {
  ExportLayout layout;
  const FileHandle h = fsOpen("data.txt", OPEN_READ);
  if (h == kNoFile) return layout;
  ExportDecoder decoder;
  std::string head;
  char raw[kRawChunk];
  // Up to the first LF, or far enough to know there is none within the limit.
  while (head.find('\n') == std::string::npos && head.size() < kTagLineLimit) {
    const std::uint32_t got = fsRead(h, raw, sizeof raw);
    if (got == 0) {
      decoder.finish(head);
      break;
    }
    decoder.feed(std::string_view(raw, got), head);
  }
  fsClose(h);
  layout.decode = !decoder.passesThrough();
  if (const auto tags = exportTagLine(head)) layout.fields = importFieldNames(*tags);
  return layout;
}

void rewriteExport(CallFrame& proc, const ExportLayout& layout) {
  static const Texts t;
  WorkingValue inFile("INFILE"), outFile("OUTFILE"), firstDone("V3"), buffer("BUFFER"), got("V1"),
      kept("V2");
  KeyPoller poll;
  DecodedPieces decoded;

  proc.setLine(kLineOpen);
  inFile = FOPEN(Value("data.txt"));
  proc.setLine(kLineErase);
  FERASE(Value("data2.txt"));
  proc.setLine(kLineCreate);
  outFile = FCREATE(Value("data2.txt"));
  proc.setLine(kLineFirstFlag);
  firstDone = Value(0);
  for (;;) {
    poll();
    proc.setLine(kLineSpace);
    buffer = SPACE(Value(kPiece));
    proc.setLine(kLineRead);
    got = layout.decode ? decoded.read(*inFile, buffer.value())
                        : FREAD(*inFile, &buffer.value(), Value(kPiece));
    proc.setLine(kLineTestFirst);
    if ((*firstDone).integer() == 0) {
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
      FWRITE(*outFile, *buffer, *kept);
      proc.setLine(kLineLeave);
      break;
    }
    proc.setLine(kLineWriteFull);
    FWRITE(*outFile, *buffer);
    proc.setLine(kLineLoopEnd);
  }
  proc.setLine(kLineCloseIn);
  FCLOSE(*inFile);
  proc.setLine(kLineCloseOut);
  FCLOSE(*outFile);
}

}  // namespace tav
