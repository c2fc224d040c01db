// The service's export formats: tags and kinds of fields.
#include "base/export_format.h"

namespace tav {
namespace {

// A slot per tag of the service: its two bytes as digits of base 36, the capitals first.
constexpr std::size_t kTagBytes = 36;

std::size_t tagByteCode(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<std::size_t>(c - 'A')
                              : static_cast<std::size_t>(c - '0') + 26;
}

}  // namespace

bool exportIsTabTag(std::string_view tag) {
  if (tag.empty() || tag.size() > kExportTabTagMax) return false;
  for (const char c : tag) {
    if (!exportIsTagByte(textUpperByte(c))) return false;
  }
  return true;
}

std::size_t exportTagSlot(std::string_view tag) {
  if (!exportIsTag(tag)) return kExportNoTagSlot;
  return tagByteCode(tag[0]) * kTagBytes + tagByteCode(tag[1]);
}

FieldKind exportFieldKind(std::string_view tag) {
  if (tag == "C1") return FieldKind::kAddresses;
  if (tag == "AU" || tag == "AF" || tag == "BA" || tag == "BF" || tag == "BE" || tag == "CR") {
    return FieldKind::kItems;
  }
  return FieldKind::kText;
}

}  // namespace tav
