// Test helpers of the conversion's tests.
#pragma once

#include <string>
#include <string_view>

namespace tav {

// The bytes as code units below 256, little-endian: a UTF-16 export of ASCII text,
// without its byte-order mark.
inline std::string utf16Units(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    out += c;
    out += '\0';
  }
  return out;
}

}  // namespace tav
