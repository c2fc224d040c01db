// Reading data.txt: the UTF-16LE and Mac line-end decoder and the tag line's field list.
#include "convert/data_file_decode.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "base/utf.h"

namespace tav {
namespace {

// How many raw bytes decide the encoding: FF FE, then two units below 256.
constexpr std::size_t kEncodingHead = kExportUtf16StartSize;

bool headIsUtf16(std::string_view head) {
  return exportStartsUtf16(head, ShortMarkedStart::kBytes);
}

// True when the first bytes seen so far cannot start a UTF-16LE export: completed with
// the bytes of such a start, they are still not one. Until then the encoding is undecided.
bool headRulesOutUtf16(std::string_view head) {
  constexpr std::string_view kUtf16Start("\xFF\xFE\0\0\0\0", kEncodingHead);
  return !headIsUtf16(std::string(head).append(kUtf16Start.substr(head.size())));
}

// The 1-based column of each of the four tags (0 when absent), the first one counting.
struct TagColumns {
  std::size_t pt = 0, au = 0, ti = 0, so = 0;
};

TagColumns findTags(std::string_view line) {
  TagColumns c;
  std::size_t column = 0;
  exportForEachTag(line, [&](std::string_view tag) {
    ++column;
    std::size_t* slot = tag == "PT"   ? &c.pt
                        : tag == "AU" ? &c.au
                        : tag == "TI" ? &c.ti
                        : tag == "SO" ? &c.so
                                      : nullptr;
    if (slot != nullptr && *slot == 0) *slot = column;
  });
  return c;
}

}  // namespace

// ===== The decoder =====

bool DataFileDecoder::passesThrough() const {
  return encoding_ == Encoding::kBytes && lineEnds_.lineEnds() == LineEnds::kLf;
}

void DataFileDecoder::feed(std::string_view bytes, std::string& out) {
  if (finished_) return;
  if (encoding_ == Encoding::kUndecided) {
    const std::size_t take = std::min(bytes.size(), kEncodingHead - head_.size());
    head_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (head_.size() < kEncodingHead && !headRulesOutUtf16(head_)) return;
    decideEncoding(out);
  }
  if (encoding_ == Encoding::kUtf16) {
    decodeUtf16(bytes, out);
  } else {
    putLineEnds(bytes, out);
  }
}

void DataFileDecoder::finish(std::string& out) {
  if (finished_) return;
  if (encoding_ == Encoding::kUndecided) decideEncoding(out);
  units_.clear();
  utf16_.finish(units_);
  putLineEnds(units_, out);
  if (heldCr_) {
    // The last byte of the export is a CR, so nothing follows it: on the first line that
    // makes the export one with Mac line ends.
    lineEnds_.finish();
    out += '\n';
    heldCr_ = false;
  }
  finished_ = true;
}

void DataFileDecoder::decideEncoding(std::string& out) {
  encoding_ = headIsUtf16(head_) ? Encoding::kUtf16 : Encoding::kBytes;
  std::string head;
  head.swap(head_);
  if (encoding_ == Encoding::kUtf16) {
    decodeUtf16(head, out);
  } else {
    putLineEnds(head, out);
  }
}

void DataFileDecoder::decodeUtf16(std::string_view bytes, std::string& out) {
  units_.clear();
  utf16_.feed(bytes, units_);
  putLineEnds(units_, out);
}

void DataFileDecoder::putLineEnds(std::string_view decoded, std::string& out) {
  LineEnds ends = lineEnds_.lineEnds();
  if (ends == LineEnds::kUndecided) {
    ends = lineEnds_.feed(decoded);
    if (ends == LineEnds::kUndecided) {
      // No line end has come yet, but for a CR as the last byte: the byte after it tells
      // whether it stays.
      if (decoded.ends_with('\r')) {
        decoded.remove_suffix(1);
        heldCr_ = true;
      }
      out.append(decoded);
      return;
    }
  }
  if (ends == LineEnds::kLf) {
    if (heldCr_) out += '\r';
    heldCr_ = false;
    out.append(decoded);
    return;
  }
  // The text before the first line end holds no CR, so all of it may pass here.
  for (const char c : decoded) {
    if (heldCr_) {
      heldCr_ = false;
      if (c == '\n') {
        out += "\r\n";
        continue;
      }
      out += '\n';
    }
    if (c == '\r') {
      heldCr_ = true;
    } else {
      out += c;
    }
  }
}

// ===== The tag line =====

std::optional<std::string_view> dataFileTagLine(std::string_view head) {
  const std::size_t lf = head.substr(0, kExportFirstLineLimit).find('\n');
  if (lf == std::string_view::npos) return std::nullopt;
  return head.substr(0, lf);
}

std::vector<std::string> importFieldNames(std::string_view tagLine) {
  if (tagLine.starts_with(kUtf8Bom)) tagLine.remove_prefix(kUtf8Bom.size());
  if (tagLine.ends_with('\r')) tagLine.remove_suffix(1);
  const TagColumns c = findTags(tagLine);
  constexpr std::size_t kFirst = 2, kLast = 255;
  const auto inRange = [](std::size_t col) { return col >= kFirst && col <= kLast; };
  if (c.pt != 1 || !inRange(c.au) || !inRange(c.ti) || !inRange(c.so)) return {};
  if (c.au == 2 && c.ti == 10 && c.so == 18) return {};

  static constexpr std::array<std::string_view, 14> kFillers = {
      "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T11", "T12", "T13", "T14", "T15", "T16", "T17"};
  std::vector<std::string> names;
  std::size_t filler = 0;
  for (std::size_t col = 1; col <= std::max({c.au, c.ti, c.so}); ++col) {
    if (col == 1) {
      names.emplace_back("PT");
    } else if (col == c.au) {
      names.emplace_back("AU");
    } else if (col == c.ti) {
      names.emplace_back("TI");
    } else if (col == c.so) {
      names.emplace_back("SO");
    } else {
      names.emplace_back(kFillers[std::min(filler++, kFillers.size() - 1)]);
    }
  }
  return names;
}

}  // namespace tav
