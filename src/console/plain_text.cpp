// Line output as plain text.
#include "console/plain_text.h"

namespace tav {

std::string PlainText::take(std::string_view text, bool ownLine) {
  std::string plain;
  if (text.empty()) return plain;
  plain.reserve(text.size() + lineBreak_.size() * 2);
  if (ownLine && lineOpen_) plain += lineBreak_;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') {
      plain += lineBreak_;
      lineOpen_ = false;
    } else {
      plain += text[i];
      lineOpen_ = true;
    }
  }
  return plain;
}

std::string PlainText::finish() {
  if (!lineOpen_) return {};
  lineOpen_ = false;
  return lineBreak_;
}

namespace {

bool plainContinues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where the first `count` characters of text end, in bytes.
std::size_t plainBytesOf(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t n = 0; at < text.size() && n < count; ++n) {
    ++at;
    while (at < text.size() && plainContinues(text[at])) ++at;
  }
  return at;
}

}  // namespace

std::vector<std::string> plainWrapAtBlanks(std::string_view line, int width) {
  if (width < 1) return {std::string(line)};
  const auto limit = static_cast<std::size_t>(width);
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t fits = plainBytesOf(line, limit);
    if (fits == line.size()) break;
    // The last blank that leaves the line within the width (a blank right after the
    // width's last character ends it exactly there).
    std::size_t cut = line.rfind(' ', fits);
    std::size_t next = cut + 1;
    if (cut == std::string_view::npos || cut == 0) {
      cut = fits;
      next = fits;
    }
    lines.emplace_back(line.substr(0, cut));
    line.remove_prefix(next);
  }
  lines.emplace_back(line);
  return lines;
}

}  // namespace tav
