// Alternate-file output: the line-output settings and the text file that line output echoes into.
#include "console/alt_file.h"

#include <optional>
#include <string>

#include "base/error.h"
#include "base/file_io.h"
#include "base/settings.h"
#include "base/text.h"

namespace tav {
namespace {

constexpr int kSubCreate = 2013;
constexpr int kSubWrite = 2014;
constexpr char kEofMark = 0x1A;

bool startsWithFolded(std::string_view text, std::string_view lowerWord) {
  if (text.size() < lowerWord.size()) return false;
  for (std::size_t i = 0; i < lowerWord.size(); ++i) {
    if (textUpperByte(text[i]) != textUpperByte(lowerWord[i])) return false;
  }
  return true;
}

// A logical setting value: logicals as they are, texts starting "on" or "off" in any
// case; anything else leaves the setting as it was.
std::optional<bool> readLogical(const Value& v) {
  if (v.isLogical()) return v.logical();
  if (!v.isText()) return std::nullopt;
  if (startsWithFolded(v.text(), "on")) return true;
  if (startsWithFolded(v.text(), "off")) return false;
  return std::nullopt;
}

bool isDeviceName(std::string_view name) {
  if (name.size() == 3) return startsWithFolded(name, "prn") || startsWithFolded(name, "con");
  if (name.size() != 4) return false;
  if (startsWithFolded(name, "lpt")) return name[3] >= '1' && name[3] <= '3';
  if (startsWithFolded(name, "com")) return name[3] >= '1' && name[3] <= '9';
  return false;
}

// Devices are upper-cased and kept; other names get ".txt" when they have no extension
// and the default directory when they have no directory part.
std::string completeAlternateName(std::string_view name) {
  if (isDeviceName(name)) return textUpper(name);
  std::string out(name);
  const Settings& s = settings();
  if (!fsHasExtension(name) && s.defaultExtensions) out += ".txt";
  if (!fsHasDirPart(name) && !s.defaultDirectory.empty()) out = fsJoinDir(s.defaultDirectory, out);
  return out;
}

// Additive opens continue after the file's content, replacing an old end marker.
FileHandle openAdditive(const std::string& name) {
  const FileHandle h = fsOpen(name, OPEN_READWRITE | SHARE_DENYWRITE);
  if (h == kNoFile) return h;
  if (fsSeek(h, 0, kSeekEnd) > 0) {
    fsSeek(h, -1, kSeekEnd);
    char last = 0;
    if (fsRead(h, &last, 1) == 1 && last == kEofMark) fsSeek(h, -1, kSeekCurrent);
  }
  return h;
}

void openAlternate(const std::string& name, bool additive) {
  ErrorRecord rec = errNew("TERM", kGenCreate, kSubCreate, kCanRetry | kCanDefault);
  rec.fileName = name;
  errRetry(rec, [&] {
    const FileHandle h = additive && fsFileExists(name) ? openAdditive(name) : fsCreate(name, 0);
    if (h == kNoFile) {
      rec.osCode = fsError();
      return false;
    }
    OutputFile& f = settings().alternateFile;
    f.file = OwnedFile(h);
    f.name = name;
    f.writeFailed = false;
    return true;
  });
}

Value setLogical(bool& setting, const Value& value) {
  const bool previous = setting;
  if (std::optional<bool> v = readLogical(value)) setting = *v;
  return Value(previous);
}

Value setAlternateFile(const Value& value, const Value& additive) {
  Value previous(settings().alternateFile.name);
  if (!value.isText()) return previous;
  altClose();
  if (value.text().empty()) return previous;
  openAlternate(completeAlternateName(value.text()), readLogical(additive).value_or(false));
  return previous;
}

}  // namespace

Value SET(int number) {
  const Settings& s = settings();
  switch (number) {
    case kSetConsole:
      return Value(s.console);
    case kSetAlternate:
      return Value(s.alternate);
    case kSetAlternateFile:
      return Value(s.alternateFile.name);
    default:
      return {};
  }
}

Value SET(int number, const Value& value) { return SET(number, value, Value()); }

Value SET(int number, const Value& value, const Value& additive) {
  Settings& s = settings();
  switch (number) {
    case kSetConsole:
      return setLogical(s.console, value);
    case kSetAlternate:
      return setLogical(s.alternate, value);
    case kSetAlternateFile:
      return setAlternateFile(value, additive);
    default:
      return {};
  }
}

namespace {

// Writes what the system takes of the bytes and drops that part from them.
void writeSome(const OutputFile& f, std::string_view& bytes) {
  bytes.remove_prefix(
      fsWrite(f.file.get(), bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

// The rest of a write that the system cut short: the user decides whether to retry,
// until the rest is out, or to give the file up (writeFailed: later writes are tried once
// and never asked about again). A Quit leaves the file given up too, so that the end of
// the run closes it without asking once more.
void askAboutRest(OutputFile& f, std::string_view rest) {
  ErrorRecord rec = errNew("TERM", kGenWrite, kSubWrite, kCanRetry | kCanDefault);
  rec.fileName = f.name;
  const auto attempt = [&] {
    writeSome(f, rest);
    return rest.empty() || f.writeFailed;
  };
  const auto raise = [&] {
    rec.osCode = fsError();
    f.writeFailed = true;
    const ErrorAnswer answer = errLaunch(rec);
    f.writeFailed = answer != ErrorAnswer::kRetry;
    return answer;
  };
  if (raise() == ErrorAnswer::kRetry) errRetryWith(attempt, raise);
}

// Writes every byte; a short write (a full disk) would silently cut the output file, so
// it is asked about. Every piece of output passes here, nearly always written whole at
// the first try: the error record is made only for a rest.
void writeAsking(OutputFile& f, std::string_view bytes) {
  // A write of no bytes would set the end of the file: nothing to write is no write.
  if (bytes.empty()) return;
  writeSome(f, bytes);
  if (!bytes.empty() && !f.writeFailed) askAboutRest(f, bytes);
}

}  // namespace

void altWrite(std::string_view bytes) {
  Settings& s = settings();
  if (!s.alternate || !s.alternateFile.file.isOpen()) return;
  writeAsking(s.alternateFile, bytes);
}

// The end byte and the close are the file's last writes; either failing leaves a file
// that looks whole and is not, so it is asked about like any write, unless the file
// was already given up.
void altClose() {
  OutputFile& f = settings().alternateFile;
  if (!f.file.isOpen()) {
    f.name.clear();
    f.writeFailed = false;
    return;
  }
  if (settings().eofMark) writeAsking(f, std::string_view(&kEofMark, 1));
  const bool givenUp = f.writeFailed;
  const bool closed = f.file.close();
  ErrorRecord rec = errNew("TERM", kGenWrite, kSubWrite, kCanDefault);
  rec.fileName = f.name;
  rec.osCode = fsError();
  f.name.clear();
  f.writeFailed = false;
  if (!closed && !givenUp) errLaunch(rec);
}

}  // namespace tav
