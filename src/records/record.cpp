// The record: fields in one reusable buffer, the layouts of their items, duplicate keys.
#include "records/record.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <utility>

#include "base/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tav {

Record::Record(const Record& other)
    : bytes_(other.bytes_), fields_(other.fields_), slots_(other.slots_), line_(other.line_) {
  detach();
}

Record& Record::operator=(const Record& other) {
  if (this != &other) {
    bytes_ = other.bytes_;
    fields_ = other.fields_;
    slots_ = other.slots_;
    line_ = other.line_;
    detach();
  }
  return *this;
}

void Record::clear() {
  bytes_.clear();
  fields_.clear();
  slots_.clear();
  line_ = 0;
}

// A long value is mostly followed by short ones (the record's further fields, a line end):
// room for them comes with it, so that the next short one does not move the whole
// buffer while both copies are held, which for a moment would hold the value twice.
void Record::makeRoom(std::size_t more) {
  const std::size_t need = bytes_.size() + more;
  if (need <= bytes_.capacity()) return;
  bytes_.reserve(std::max(2 * bytes_.capacity(), need + need / 8 + 4096));
}

// A text held in place is the caller's; an empty one is the record's own all the same:
// its view may have no address to refer to, and a plain field that continues must start
// at the buffer's end. A tag of the service is named from the table of slots; any other
// is kept in the buffer.
void Record::add(std::string_view tag, std::string_view text, FieldSource source, bool inPlace) {
  const bool held = inPlace && !text.empty();
  if (!held) makeRoom(tag.size() + text.size());
  const auto tagAt = static_cast<std::uint32_t>(bytes_.size());
  const std::size_t slot = exportTagSlot(tag);
  if (slot == kExportNoTagSlot) bytes_.append(tag);
  push({tagAt, static_cast<std::uint32_t>(tag.size()), static_cast<std::uint32_t>(bytes_.size()),
        static_cast<std::uint32_t>(text.size()), source, static_cast<std::uint16_t>(slot),
        held ? text.data() : nullptr});
  if (!held) bytes_.append(text);
}

void Record::addTabValue(std::string_view tag, std::string_view value) {
  add(tag, value, FieldSource::kTabValue, false);
}

void Record::addPlainField(std::string_view tag, std::string_view firstLine) {
  add(tag, firstLine, FieldSource::kPlainLines, false);
}

void Record::continueFieldCopied(std::string_view line) {
  Slot& last = fields_.back();
  const std::size_t size = kExportPlainLineBreak.size() + line.size();
  // A line joins the last field's text where it stands once that text ends the buffer:
  // a text held in place, or one that other fields' detached texts have followed, is
  // moved there first.
  if (last.outside != nullptr || last.textAt + last.textSize != bytes_.size()) toEnd(last);
  makeRoom(size);
  bytes_.append(kExportPlainLineBreak);
  bytes_.append(line);
  last.textSize += static_cast<std::uint32_t>(size);
}

void Record::detach() {
  for (Slot& s : fields_) {
    if (s.outside != nullptr) toEnd(s);
  }
}

void Record::toEnd(Slot& s) {
  makeRoom(s.textSize);  // first: the text may lie in the buffer, which may move
  const char* const text = s.outside != nullptr ? s.outside : bytes_.data() + s.textAt;
  s.textAt = static_cast<std::uint32_t>(bytes_.size());
  bytes_.append(text, s.textSize);
  s.outside = nullptr;
}

std::string_view Record::linesInPlace() const {
  constexpr std::size_t kHead = 3;  // a tag and its blank
  const char* start = nullptr;
  const char* end = nullptr;
  for (const Slot& s : fields_) {
    if (s.outside == nullptr || s.source != FieldSource::kPlainLines ||
        s.slot == kExportNoTagSlot) {
      return {};
    }
    const char* const line = s.outside - kHead;
    if (start != nullptr && (line != end + 1 || *end != '\n')) return {};
    const std::string_view tag = exportSlotTag(s.slot);
    if (line[0] != tag[0] || line[1] != tag[1] || line[2] != ' ') return {};
    if (start == nullptr) start = line;
    end = s.outside + s.textSize;
  }
  return start == nullptr ? std::string_view() : std::string_view(start, end - start);
}

// Looked up several times for every record, by the duplicate rule, the counts and the
// filters: a tag of the service is looked for among the slots alone, two bytes a field,
// and only a field whose tag matches is made.
template <typename Take>
bool Record::findIf(std::string_view tag, Take&& take) const {
  const std::size_t slot = exportTagSlot(tag);
  if (slot != kExportNoTagSlot) {
    const std::uint16_t* const slots = slots_.data();
    const std::size_t n = slots_.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight slots at a time: a record has dozens of fields, and the tags looked for
    // stand mostly near its end.
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(slot));
    for (; i + 8 <= n; i += 8) {
      const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slots + i));
      // A slot is two bytes of the mask: its low one alone tells.
      auto hits =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(eight, wanted))) & 0x5555u;
      for (; hits != 0; hits &= hits - 1) {
        if (take(field(i + std::countr_zero(hits) / 2))) return true;
      }
    }
#endif
    for (; i < n; ++i) {
      if (slots[i] == slot && take(field(i))) return true;
    }
    return false;
  }
  const char* bytes = bytes_.data();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const Slot& s = fields_[i];
    if (s.slot == slot && std::string_view(bytes + s.tagAt, s.tagSize) == tag && take(field(i))) {
      return true;
    }
  }
  return false;
}

bool Record::find(std::string_view tag, RecordField& out) const {
  return findIf(tag, [&](const RecordField& f) {
    if (f.text.empty()) return false;
    out = f;
    return true;
  });
}

bool Record::findValue(std::string_view tag, RecordField& out) const {
  return findIf(tag, [&](const RecordField& f) {
    if (!f.hasValue()) return false;
    out = f;
    return true;
  });
}

namespace records_detail {

std::size_t addressEnd(std::string_view value, std::size_t at, bool bracketed) {
  // Bracketed addresses ("[Lee, A; Kim, B] Univ X; [Park, C] Univ Y") hold "; " between
  // the names in their brackets: only a "; " before the next '[' ends one.
  for (std::size_t end = value.find("; ", at); end != std::string_view::npos;
       end = value.find("; ", end + 1)) {
    if (!bracketed || (end + 2 < value.size() && value[end + 2] == '[')) return end;
  }
  return value.size();
}

}  // namespace records_detail

namespace {

// Turns every TAB in out from `from` on into a blank. A TAB is rare in a value: it is
// looked for, not each byte tested.
void blankTabs(std::string& out, std::size_t from) {
  char* const base = out.data();
  const char* const end = base + out.size();
  for (const char* p = base + from; (p = textFindByte(p, end, '\t')) != nullptr; ++p) {
    base[p - base] = ' ';
  }
}

// Appends the text in pieces, each followed by the checkpoint; its TABs as blanks when
// it may hold any.
void appendPieces(std::string_view text, bool mayHoldTabs, std::string& out,
                  const std::function<void(std::string&)>& checkpoint) {
  do {
    const std::string_view piece = text.substr(0, kRecordValuePiece);
    text.remove_prefix(piece.size());
    const std::size_t start = out.size();
    out.append(piece);
    if (mayHoldTabs) blankTabs(out, start);
    if (checkpoint) checkpoint(out);
  } while (!text.empty());
}

std::string_view joinSeparator(FieldKind kind) {
  return kind == FieldKind::kText ? " " : kExportItemSeparator;
}

// Where the plain line after the LF at `lf` starts: past the continuation's blanks,
// which are the line break's.
const char* nextPlainLine(const char* lf, const char* end) {
  const char* const at = lf + 1;
  return std::string_view(at, end - at).starts_with(kExportPlainContinuation)
             ? at + kExportPlainContinuation.size()
             : at;
}

// Joins plain lines at `to`, which has room for twice their bytes and kTextCopySlack
// more, and returns the end: one pass copies the lines and stops only at a line end or a
// TAB, which a value of many short lines would otherwise meet in three (the line ends,
// the copies, the TABs).
char* joinLines(std::string_view text, FieldKind kind, std::string_view sep, char* to) {
  const char* at = text.data();
  const char* const end = at + text.size();
  char* line = to;  // where the line being copied starts in the output
  for (;;) {
    textCopyUntil(at, end, to, '\n', '\t');
    if (at < end && *at == '\t') {
      *to++ = ' ';
      ++at;
      continue;
    }
    // A line ends here: an address without its final point.
    if (kind == FieldKind::kAddresses && to > line && to[-1] == '.') --to;
    if (at == end) return to;
    std::memcpy(to, sep.data(), sep.size());
    to += sep.size();
    at = nextPlainLine(at, end);
    line = to;
  }
}

}  // namespace

void recordAppendShortTabValue(const RecordField& f, std::string& out, std::string& room) {
  if (f.source != FieldSource::kPlainLines) {
    appendPieces(f.text, f.source == FieldSource::kTabValue, out, {});
    return;
  }
  const FieldKind kind = exportFieldKind(f.tag);
  // A line break of an LF alone (a record built so, not read) becomes "; ": at most
  // twice its byte.
  const std::size_t bound = 2 * f.text.size() + kTextCopySlack;
  if (room.size() < bound) room.resize(std::max(bound, 2 * room.size()));
  const char* const end = joinLines(f.text, kind, joinSeparator(kind), room.data());
  out.append(room.data(), static_cast<std::size_t>(end - room.data()));
}

void recordAppendTabValue(const RecordField& f, std::string& out,
                          const std::function<void(std::string&)>& checkpoint) {
  if (f.source != FieldSource::kPlainLines) {
    appendPieces(f.text, f.source == FieldSource::kTabValue, out, checkpoint);
    return;
  }
  const FieldKind kind = exportFieldKind(f.tag);
  const std::string_view sep = joinSeparator(kind);
  // The lines are copied one by one from where they lie and looked at for TABs together;
  // the checkpoint comes once a piece's worth has gathered, and a line longer than a
  // piece goes out in pieces of its own. A line ends at the next LF: plain lines hold no
  // other, and no LF may stand in a tab value. The blanks after it are the line break's.
  std::size_t unchecked = out.size();
  const auto settle = [&] {
    blankTabs(out, unchecked);
    if (checkpoint) checkpoint(out);
    unchecked = out.size();
  };
  const char* at = f.text.data();
  const char* const end = at + f.text.size();
  for (;;) {
    const char* const lf = textFindByte(at, end, '\n');
    std::string_view line(at, (lf != nullptr ? lf : end) - at);
    if (kind == FieldKind::kAddresses && line.ends_with('.')) line.remove_suffix(1);
    if (line.size() < kRecordValuePiece) {
      out.append(line);
      if (out.size() - unchecked >= kRecordValuePiece) settle();
    } else {
      settle();
      appendPieces(line, true, out, checkpoint);
      unchecked = out.size();
    }
    if (lf == nullptr) break;
    out.append(sep);
    at = nextPlainLine(lf, end);
  }
  settle();
}

namespace {

// Sets key to the text with its ASCII letters lowered, reusing its capacity.
void lowerInto(std::string_view text, std::string& key) {
  key.assign(text);
  for (char& c : key) c = textLowerByte(c);
}

// Sets key to the DOI key of doi (see recordDoiKey), reusing its capacity.
void doiKeyInto(std::string_view doi, std::string& key) {
  lowerInto(textTrimBoth(doi), key);
  for (const std::string_view prefix : {"https://doi.org/", "http://doi.org/",
                                        "https://dx.doi.org/", "http://dx.doi.org/", "doi:"}) {
    if (std::string_view(key).starts_with(prefix)) {
      key.erase(0, prefix.size());
      break;
    }
  }
}

// Sets key to the duplicate key of a record with these keys (see recordKey): "UT " and
// the id, else "DI " and the DOI key.
void duplicateKeyInto(std::string_view id, std::string_view doi, std::string& key) {
  key.assign(id.empty() ? "DI " : "UT ");
  key += id.empty() ? doi : id;
}

// Sets key to the record's UT key (see recordIdKey), reusing its capacity.
void idKeyInto(const Record& r, std::string& key) {
  key.clear();
  RecordField f{};
  if (!r.find("UT", f)) return;
  lowerInto(textTrimBoth(f.text), key);
}

// Sets key to the DOI key of the record's DI, reusing its capacity; empty without one.
void recordDoiKeyInto(const Record& r, std::string& key) {
  RecordField f{};
  if (r.find("DI", f)) {
    doiKeyInto(f.text, key);
  } else {
    key.clear();
  }
}

}  // namespace

std::string recordDoiKey(std::string_view doi) {
  std::string key;
  doiKeyInto(doi, key);
  return key;
}

std::string recordIdKey(const Record& r) {
  std::string key;
  idKeyInto(r, key);
  return key;
}

std::string recordKey(const Record& r) {
  std::string id, doi, key;
  idKeyInto(r, id);
  recordDoiKeyInto(r, doi);
  if (!id.empty() || !doi.empty()) duplicateKeyInto(id, doi, key);
  return key;
}

std::optional<DuplicateFilter::Match> DuplicateFilter::add(std::string_view id,
                                                           std::string_view doi,
                                                           std::uint64_t number) {
  if (!id.empty()) return addId(id, doi, false, number);
  if (doi.empty()) return std::nullopt;
  indexDois();
  duplicateKeyInto({}, doi, key_);
  std::uint64_t first = 0;
  if (!insert(key_, number, first)) return Match{DuplicateBy::kDoi, first};
  return std::nullopt;
}

std::optional<DuplicateFilter::Match> DuplicateFilter::addId(std::string_view id,
                                                             std::string_view doi, bool rawDoi,
                                                             std::uint64_t number) {
  duplicateKeyInto(id, {}, key_);
  std::uint64_t first = 0;
  if (!doisIndexed_) {
    if (!insert(key_, number, first, doi, rawDoi)) return Match{DuplicateBy::kId, first};
    return std::nullopt;
  }
  if (!insert(key_, number, first)) return Match{DuplicateBy::kId, first};
  if (doi.empty()) return std::nullopt;
  // A DI as it stands comes only while DOIs are held (see add(const Record&)).
  duplicateKeyInto({}, doi, key_);
  insert(key_, number, first);
  return std::nullopt;
}

void DuplicateFilter::indexDois() {
  if (doisIndexed_) return;
  doisIndexed_ = true;
  // The caller's DOI may lie in doi_ and its key is made in key_ after this: neither
  // serves here. A DOI held is copied out of text_ before its key goes in.
  std::string made, key;
  std::uint64_t first = 0;
  for (std::size_t k = 0, count = keys_.size(); k < count; ++k) {
    const Key held = keys_[k];
    const std::uint32_t size = held.held & ~kHeldRaw;
    if (size == 0) continue;
    std::string_view doi(text_.data() + held.at + held.size, size);
    if ((held.held & kHeldRaw) != 0) {
      doiKeyInto(doi, made);
      doi = made;
      if (doi.empty()) continue;
    }
    duplicateKeyInto({}, doi, key);
    insert(key, held.number, first);
  }
  held_ = 0;
}

bool DuplicateFilter::insert(std::string_view key, std::uint64_t number, std::uint64_t& first,
                             std::string_view heldDoi, bool heldRaw) {
  // The table, twice the keys, is indexed by the 32 bits of an entry's check.
  if (keys_.size() >= std::size_t{1} << 31 ||
      key.size() > std::numeric_limits<std::uint32_t>::max() || heldDoi.size() >= kHeldRaw) {
    throw std::bad_alloc();
  }
  if (2 * (keys_.size() + 1) > table_.size()) grow();
  const std::uint64_t hash = std::hash<std::string_view>{}(key);
  const auto check = static_cast<std::uint32_t>(hash >> 32);
  const std::size_t mask = table_.size() - 1;
  std::size_t i = check & mask;
  // The key's entry is seldom in the cache: it is asked for first, and the key laid down
  // while it comes (and taken back for a key met before).
#if defined(__GNUC__)
  __builtin_prefetch(&table_[i]);
#endif
  const std::uint64_t at = text_.size();
  text_.append(key);
  text_.append(heldDoi);
  for (;; i = (i + 1) & mask) {
    Entry& e = table_[i];
    if (e.key == 0) {
      const auto held = static_cast<std::uint32_t>(heldDoi.size());
      keys_.push_back({at, number, static_cast<std::uint32_t>(key.size()),
                       held != 0 && heldRaw ? held | kHeldRaw : held});
      if (!heldDoi.empty()) ++held_;
      e = {check, static_cast<std::uint32_t>(keys_.size())};
      return true;
    }
    if (e.check != check) continue;
    const Key& k = keys_[e.key - 1];
    if (std::string_view(text_.data() + k.at, k.size) == key) {
      first = k.number;
      text_.resize(at);
      return false;
    }
  }
}

// The entries find their places from their checks alone: no key is looked at again.
void DuplicateFilter::grow() {
  std::vector<Entry> old(std::max<std::size_t>(1024, 2 * table_.size()), Entry{});
  old.swap(table_);
  const std::size_t mask = table_.size() - 1;
  for (const Entry& e : old) {
    if (e.key == 0) continue;
    std::size_t i = e.check & mask;
    while (table_[i].key != 0) i = (i + 1) & mask;
    table_[i] = e;
  }
}

std::optional<DuplicateFilter::Match> DuplicateFilter::add(const Record& r) {
  // Every record passes here: its keys are made in buffers kept from one to the next.
  // While DOIs are only held, a record with an identifier has its DI held as it stands,
  // its key made only if a record without one comes.
  idKeyInto(r, id_);
  if (!id_.empty() && !doisIndexed_) {
    RecordField di{};
    return addId(id_, r.find("DI", di) ? di.text : std::string_view(), true, added_++);
  }
  recordDoiKeyInto(r, doi_);
  return add(id_, doi_, added_++);
}

void TagFillCounter::add(const Record& r) {
  ++records_;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const RecordField f = r.field(i);
    if (!f.hasValue()) continue;
    std::size_t t = 0;
    while (t < counts_.size() && counts_[t].first != f.tag) ++t;
    if (t == counts_.size()) {
      counts_.emplace_back(std::string(f.tag), 0);
      lastRecord_.push_back(0);
    }
    if (lastRecord_[t] == records_) continue;
    lastRecord_[t] = records_;
    ++counts_[t].second;
  }
}

}  // namespace tav
