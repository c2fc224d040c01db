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

}  // namespace tav
