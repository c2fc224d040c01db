// Writing records as plain text and as tab-delimited text.
#include "records/export_writer.h"

#include <algorithm>
#include <cstring>

#include "base/export_format.h"
#include "base/utf.h"

namespace tav {

void WriterDrain::appendInPieces(std::string& out, std::string_view text) const {
  const std::size_t piece = this->piece();
  while (text.size() > piece) {
    out.append(text.substr(0, piece));
    text.remove_prefix(piece);
    check(out);
  }
  out.append(text);
  check(out);
}

// ===== Plain text =====

void PlainWriter::begin(std::string& out) const {
  out.append(kUtf8Bom);
  out.append("FN Clarivate Analytics Web of Science\nVR 1.0\n");
}

// True when the record's fields would be written as they stand, one after the other:
// PT first and alone, every field with a value, in its own order. Tags that the layout
// cannot hold never come from plain text.
bool PlainWriter::writesAsRead(const Record& r) {
  for (std::size_t i = 0; i < r.size(); ++i) {
    const RecordField f = r.field(i);
    if ((i == 0) != (f.tag == "PT") || !f.hasValue()) return false;
  }
  return exportPlainOrderIsOwn(r.size(), [&r](std::size_t i) { return r.field(i).tag; });
}

void PlainWriter::record(const Record& r, std::string& out) {
  // A record read from plain text mostly goes out as it was read: at once, when its
  // lines are still where they were read and nothing in them would change.
  if (const std::string_view lines = r.linesInPlace(); !lines.empty() && writesAsRead(r)) {
    drain_.append(out, lines);
    out.append("\nER\n\n");
    return;
  }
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
      if (typed) {
        out += '\n';
        out.append(kExportPlainContinuation);
      } else {
        out += ' ';
      }
      drain_.append(out, line);
      typed = true;
    });
  }
  out += '\n';
  exportPlainOrder(
      r.size(), [&r](std::size_t i) { return r.field(i).tag; }, order_);
  for (const std::size_t i : order_) {
    const RecordField f = r.field(i);
    // A tag the layout cannot hold would be read back as a stray line or an end of the
    // record: the run reports it (see exportPlainWritable).
    if (f.tag == "PT" || !f.hasValue() || !exportPlainWritable(f.tag)) continue;
    if (f.source == FieldSource::kPlainLines) {
      // Read from plain text, the field already has the layout: it goes out as it stands.
      const char head[] = {f.tag[0], f.tag[1], ' '};
      out.append(head, sizeof head);
      drain_.append(out, f.text);
      out += '\n';
      continue;
    }
    // No line of a value shorter than a piece needs to go out in pieces: the output is
    // looked at once the field is in, not after each of its lines.
    const bool whole = f.text.size() < kRecordValuePiece;
    const FieldKind kind = exportFieldKind(f.tag);
    if (whole && kind != FieldKind::kAddresses) {
      appendLines(f, kind == FieldKind::kItems, out);
      drain_.check(out);
      continue;
    }
    bool first = true;
    recordForEachLine(f, scratch_, [&](std::string_view line) {
      out.append(first ? f.tag : kExportPlainContinuation);
      if (first) out += ' ';
      if (whole) {
        out.append(line);
      } else {
        drain_.append(out, line);
      }
      out += '\n';
      first = false;
    });
    if (whole) drain_.check(out);
  }
  out.append("ER\n\n");
}

// A tab value as its lines: the items of an item field, a line each, or the text as it
// stands. Most items are short: they are put together in one pass in a buffer of the
// writer's, kept from field to field, which stops only at a ';', and appended at once.
void PlainWriter::appendLines(const RecordField& f, bool items, std::string& out) {
  // "; " (2 bytes) becomes a line break (4): the lines take at most twice the value.
  const std::size_t bound = f.tag.size() + 2 + 2 * f.text.size() + kTextCopySlack;
  if (lines_.size() < bound) lines_.resize(std::max(bound, 2 * lines_.size()));
  char* const start = lines_.data();
  char* to = start;
  std::memcpy(to, f.tag.data(), f.tag.size());
  to += f.tag.size();
  *to++ = ' ';
  if (!items) {
    std::memcpy(to, f.text.data(), f.text.size());
    to += f.text.size();
  } else {
    // The items between the separators "; ", without the blanks around them; an item
    // left empty makes no line. Each but the first starts with a line break, taken back
    // with an empty item.
    const char* const first = to;
    const char* at = f.text.data();
    const char* const end = at + f.text.size();
    for (;;) {
      char* const before = to;  // the line break's place
      if (to != first) {
        std::memcpy(to, kExportPlainLineBreak.data(), kExportPlainLineBreak.size());
        to += kExportPlainLineBreak.size();
      }
      char* const item = to;
      while (at < end && *at == ' ') ++at;
      for (;;) {
        textCopyUntil(at, end, to, ';', ';');
        if (at == end || (at + 1 < end && at[1] == ' ')) break;
        *to++ = *at++;  // a ';' alone separates nothing
      }
      while (to > item && to[-1] == ' ') --to;
      if (to == item) to = before;
      if (at == end) break;
      at += kExportItemSeparator.size();
    }
    if (to == first) return;  // items of blanks alone: no line
  }
  *to++ = '\n';
  out.append(start, static_cast<std::size_t>(to - start));
}

void PlainWriter::end(std::string& out) const { out.append("EF\n"); }

// ===== The tag order =====

void TagCollector::add(const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) add(tag);
}

void TagCollector::add(std::string_view tag) {
  const auto& core = kExportTagOrder;
  if (std::find(core.begin(), core.end(), tag) != core.end()) return;
  if (std::find(others_.begin(), others_.end(), tag) == others_.end()) others_.emplace_back(tag);
}

std::vector<std::string> TagCollector::ordered() const {
  std::vector<std::string> tags(kExportTagOrder.begin(), kExportTagOrder.end());
  tags.insert(tags.end(), others_.begin(), others_.end());
  return tags;
}

// ===== Tab-delimited =====

TabWriter::TabWriter(std::vector<std::string> tags) : tags_(std::move(tags)) {
  slotColumn_.assign(kExportTagSlots, -1);
  for (std::size_t i = 0; i < tags_.size(); ++i) {
    const std::size_t slot = exportTagSlot(tags_[i]);
    if (slot == kExportNoTagSlot) {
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

void TabWriter::appendValue(const RecordField& f, std::string& out) {
  // A value shorter than a piece needs no checkpoint of its own, nor a function made
  // for one: the output is looked at once it is in.
  if (f.text.size() < kRecordValuePiece) {
    // A column of a tab-delimited line, as most values are, holds no TAB: it goes out
    // as it stands.
    if (f.source == FieldSource::kTabColumn) {
      out.append(f.text);
    } else {
      recordAppendShortTabValue(f, out, room_);
    }
    drain_.check(out);
    return;
  }
  recordAppendTabValue(f, out, [this](std::string& o) { drain_.check(o); });
}

std::ptrdiff_t TabWriter::otherColumn(std::string_view tag) const {
  const auto at = column_.find(std::string(tag));
  return at == column_.end() ? -1 : static_cast<std::ptrdiff_t>(at->second);
}

void TabWriter::record(const Record& r, std::string& out) {
  // The fields with a value, by column; a tag met twice keeps its values in the
  // record's order. Fields mostly come in the layout's order already: only a record
  // whose fields do not is sorted.
  placed_.clear();
  bool inOrder = true;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const RecordField f = r.field(i);
    if (!f.hasValue()) continue;
    const std::size_t slot = r.tagSlot(i);
    const std::ptrdiff_t column = slot != kExportNoTagSlot ? slotColumn_[slot] : otherColumn(f.tag);
    if (column < 0) {
      leftOut_ = true;
      continue;
    }
    if (!placed_.empty() && placed_.back().column >= static_cast<std::size_t>(column)) {
      inOrder = false;
    }
    placed_.push_back({static_cast<std::size_t>(column), f});
  }
  if (!inOrder) {
    std::stable_sort(placed_.begin(), placed_.end(),
                     [](const Placed& a, const Placed& b) { return a.column < b.column; });
  }
  // Most columns of a record are empty: the TABs before a value go out together.
  std::size_t tabs = 0;  // written so far: the column reached
  for (std::size_t k = 0; k < placed_.size(); ++k) {
    const Placed& p = placed_[k];
    if (k > 0 && placed_[k - 1].column == p.column) {
      // A tag met twice: its values joined as the items of one value are.
      out.append(kExportItemSeparator);
    } else {
      // Mostly the next column: one TAB, not a fill.
      if (p.column - tabs == 1) {
        out += '\t';
      } else {
        out.append(p.column - tabs, '\t');
      }
      tabs = p.column;
    }
    appendValue(p.field, out);
  }
  if (!tags_.empty()) out.append(tags_.size() - 1 - tabs, '\t');
  out.append("\r\n");
}

}  // namespace tav
