// Writing records as plain text and as tab-delimited text.
#include "records/export_writer.h"

#include <algorithm>

#include "base/utf.h"
#include "records/export_text.h"

namespace tav {
namespace {

// The service's tags are two capital letters or digits: 36 * 36 slots of a direct table.
constexpr std::size_t kTagSlots = 36 * 36;
constexpr std::size_t kNoSlot = kTagSlots;

std::size_t tagCharCode(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<std::size_t>(c - 'A');
  if (c >= '0' && c <= '9') return static_cast<std::size_t>(c - '0') + 26;
  return kNoSlot;
}

// The slot of a tag in TabWriter's direct table, or kNoSlot for any other tag.
std::size_t tagSlot(std::string_view tag) {
  if (tag.size() != 2) return kNoSlot;
  const std::size_t a = tagCharCode(tag[0]), b = tagCharCode(tag[1]);
  return a == kNoSlot || b == kNoSlot ? kNoSlot : a * 36 + b;
}

// The service's plain text has the editors (BE) after the full author names (AF, BF),
// where its tab-delimited layout has them before: the order of the record's fields with
// each BE held back until the last AF or BF behind it.
void plainFieldOrder(const Record& r, std::vector<std::size_t>& order) {
  order.clear();
  std::size_t lastNames = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const std::string_view tag = r.field(i).tag;
    if (tag == "AF" || tag == "BF") lastNames = i;
  }
  const auto heldBack = [&](std::size_t i) { return i < lastNames && r.field(i).tag == "BE"; };
  for (std::size_t i = 0; i < r.size(); ++i) {
    if (heldBack(i)) continue;
    order.push_back(i);
    if (i != lastNames) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (heldBack(j)) order.push_back(j);
    }
  }
}

}  // namespace

// ===== Plain text =====

void PlainWriter::begin(std::string& out) const {
  out.append(kUtf8Bom);
  out.append("FN Clarivate Analytics Web of Science\nVR 1.0\n");
}

void PlainWriter::record(const Record& r, std::string& out) {
  // A record starts at its PT line, and every PT line starts a record: so the record's
  // PT line comes first, also when it has no document type (a reader would take the
  // fields for the record before it), and holds every PT value (a tag line may hold PT
  // twice), each further one as a continuation line.
  out.append("PT");
  bool typed = false;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const RecordField f = r.field(i);
    if (f.tag != "PT" || !f.hasValue()) continue;
    recordForEachLine(f, scratch_, [&](std::string_view line) {
      out.append(typed ? "\n   " : " ");
      out.append(line);
      typed = true;
    });
  }
  out += '\n';
  plainFieldOrder(r, order_);
  for (const std::size_t i : order_) {
    const RecordField f = r.field(i);
    // A tag the layout cannot hold would be read back as a stray line or an end of the
    // record: the run reports it (see exportPlainWritable).
    if (f.tag == "PT" || !f.hasValue() || !exportPlainWritable(f.tag)) continue;
    bool first = true;
    recordForEachLine(f, scratch_, [&](std::string_view line) {
      if (first) {
        out.append(f.tag);
        out += ' ';
      } else {
        out.append("   ");
      }
      out.append(line);
      out += '\n';
      first = false;
    });
  }
  out.append("ER\n\n");
}

void PlainWriter::end(std::string& out) const { out.append("EF\n"); }

// ===== The tag order =====

const std::vector<std::string_view>& coreCollectionTags() {
  static const std::vector<std::string_view> tags = {
      "PT", "AU", "BA", "BE", "GP", "AF", "BF", "CA", "TI", "SO", "SE", "BS", "LA", "DT", "CT",
      "CY", "CL", "SP", "HO", "DE", "ID", "AB", "C1", "C3", "RP", "EM", "RI", "OI", "FU", "FP",
      "FX", "CR", "NR", "TC", "Z9", "U1", "U2", "PU", "PI", "PA", "SN", "EI", "BN", "J9", "JI",
      "PD", "PY", "VL", "IS", "PN", "SU", "SI", "MA", "BP", "EP", "AR", "DI", "DL", "D2", "EA",
      "PG", "WC", "WE", "SC", "GA", "PM", "OA", "HC", "HP", "DA", "UT"};
  return tags;
}

void TagCollector::add(const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) add(tag);
}

void TagCollector::add(std::string_view tag) {
  const auto& core = coreCollectionTags();
  if (core_.empty()) core_.assign(core.size(), false);
  const auto at = std::find(core.begin(), core.end(), tag);
  if (at != core.end()) {
    core_[static_cast<std::size_t>(at - core.begin())] = true;
  } else if (std::find(others_.begin(), others_.end(), tag) == others_.end()) {
    others_.emplace_back(tag);
  }
}

std::vector<std::string> TagCollector::ordered() const {
  std::vector<std::string> tags;
  const auto& core = coreCollectionTags();
  if (core_.empty() && others_.empty()) {
    // An output with no record still needs a tag line to read back as an export.
    return std::vector<std::string>(core.begin(), core.end());
  }
  for (std::size_t i = 0; i < core_.size(); ++i) {
    if (core_[i]) tags.emplace_back(core[i]);
  }
  tags.insert(tags.end(), others_.begin(), others_.end());
  return tags;
}

// ===== Tab-delimited =====

TabWriter::TabWriter(std::vector<std::string> tags) : tags_(std::move(tags)) {
  slotColumn_.assign(kTagSlots, -1);
  for (std::size_t i = 0; i < tags_.size(); ++i) {
    const std::size_t slot = tagSlot(tags_[i]);
    if (slot == kNoSlot) {
      column_.emplace(tags_[i], i);
    } else if (slotColumn_[slot] < 0) {
      slotColumn_[slot] = static_cast<std::ptrdiff_t>(i);
    }
  }
}

void TabWriter::begin(std::string& out) const {
  out.append(kUtf8Bom);
  for (std::size_t i = 0; i < tags_.size(); ++i) {
    if (i > 0) out += '\t';
    out.append(tags_[i]);
  }
  out.append("\r\n");
}

std::ptrdiff_t TabWriter::columnOf(std::string_view tag) const {
  const std::size_t slot = tagSlot(tag);
  if (slot != kNoSlot) return slotColumn_[slot];
  const auto at = column_.find(std::string(tag));
  return at == column_.end() ? -1 : static_cast<std::ptrdiff_t>(at->second);
}

void TabWriter::record(const Record& r, std::string& out) {
  // Per column its fields in the record's order: the first in fieldAt_, each one's
  // successor in nextField_.
  fieldAt_.assign(tags_.size(), -1);
  lastAt_.assign(tags_.size(), -1);
  nextField_.assign(r.size(), -1);
  for (std::size_t i = 0; i < r.size(); ++i) {
    const RecordField f = r.field(i);
    const std::ptrdiff_t column = columnOf(f.tag);
    if (column < 0 || !f.hasValue()) continue;
    const auto field = static_cast<std::ptrdiff_t>(i);
    if (fieldAt_[column] < 0) {
      fieldAt_[column] = field;
    } else {
      nextField_[static_cast<std::size_t>(lastAt_[column])] = field;
    }
    lastAt_[column] = field;
  }
  for (std::size_t c = 0; c < tags_.size(); ++c) {
    if (c > 0) out += '\t';
    for (std::ptrdiff_t f = fieldAt_[c]; f >= 0; f = nextField_[static_cast<std::size_t>(f)]) {
      // A tag met twice: its values joined as the items of one value are.
      if (f != fieldAt_[c]) out.append("; ");
      recordAppendTabValue(r.field(static_cast<std::size_t>(f)), out);
    }
  }
  out.append("\r\n");
}

}  // namespace tav
