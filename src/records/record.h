// One bibliographic record as both export formats hold it: tags with their values, each
// field remembering whether it came from a tab-delimited value or from plain-text lines,
// so that each writer can give it the layout its format asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/export_format.h"
#include "base/text.h"

namespace tav {

// Where a field's text came from. A tab-delimited value is one string whose items (for
// the item fields) are separated by "; "; one read from a column of a tab-delimited line
// is known to hold no TAB. Plain-text lines are the field's lines as the layout holds
// them, the tag taken off: each further line after kExportPlainLineBreak, so that a field
// read from plain text is written back as it stands.
enum class FieldSource : std::uint8_t { kTabValue, kTabColumn, kPlainLines };

struct RecordField {
  std::string_view tag;
  std::string_view text;  // a tab value, or plain lines (see FieldSource)
  FieldSource source;
  // True when the field has a value: more than blanks, TABs and line ends. Asked of
  // every field that is written: a value mostly starts with its first character.
  bool hasValue() const {
    for (const char c : text) {
      if (c != ' ' && c != '\t' && c != '\n') return true;
    }
    return false;
  }
};

// A record in one reusable buffer: clear() keeps the capacity, so reading record after
// record allocates only while records grow. Views handed out stay valid until the next
// change of the record.
class Record {
 public:
  Record() = default;
  // A copy owns its texts: it may outlive the lines the record refers to.
  Record(const Record& other);
  Record& operator=(const Record& other);
  Record(Record&&) = default;
  Record& operator=(Record&&) = default;

  void clear();
  // Adds a field from a tab-delimited value, as it stands.
  void addTabValue(std::string_view tag, std::string_view value);
  // The same without a copy of the value, for a column of a tab-delimited line, which
  // holds no TAB: the record refers to the caller's bytes, which must stay as they are
  // until the record is cleared (a reader's current line), so that a value as long as
  // the memory allows is held once, not twice.
  void addTabColumnInPlace(std::string_view tag, std::string_view value);
  // Adds a plain-text field with its first line; continueField() adds further lines.
  void addPlainField(std::string_view tag, std::string_view firstLine);
  // The same without a copy, on the terms of addTabColumnInPlace until detach(), for a
  // reader's field line: its tag and a blank stand right before firstLine, which
  // linesInPlace() relies on.
  void addPlainFieldInPlace(std::string_view tag, std::string_view firstLine);
  // Adds a line to the last field, which must come from plain text. A line that follows
  // an in-place field where it lies (after kExportPlainLineBreak) joins it uncopied.
  void continueField(std::string_view line);
  // Copies every text the record holds in place into its own buffer: for a reader whose
  // lines are about to move while the record is still being read.
  void detach();

  std::size_t size() const { return fields_.size(); }
  bool empty() const { return fields_.empty(); }
  RecordField field(std::size_t i) const;
  // The slot of field i's tag (exportTagSlot), kept since it was added.
  std::size_t tagSlot(std::size_t i) const { return fields_[i].slot; }
  // Sets out to the first field with this tag and non-empty text; false when none.
  bool find(std::string_view tag, RecordField& out) const;
  // The same for the first field with this tag that has a value (RecordField::hasValue).
  bool findValue(std::string_view tag, RecordField& out) const;
  // The record's fields as its plain-text export holds them, from the first tag to the
  // end of the last field, when every field is still where it was read (see detach) and
  // each starts on the line after the one before: empty otherwise.
  std::string_view linesInPlace() const;
  // The 1-based line of its export where the record begins (0 when it came from none),
  // so that a record can be found again in the file it came from.
  std::uint64_t line() const { return line_; }
  void setLine(std::uint64_t line) { line_ = line; }

 private:
  struct Slot {
    std::uint32_t tagAt, tagSize, textAt, textSize;
    FieldSource source;
    // The tag's slot (exportTagSlot): a tag of the service is named from the table of
    // slots, not copied, and looked up by its number; any other tag is in the buffer.
    std::uint16_t slot;
    const char* outside;  // the text's first byte when it is the caller's, else nullptr
  };
  void add(std::string_view tag, std::string_view text, FieldSource source, bool inPlace);
  // Lays a field down: its slot goes into slots_ too, which the lookups scan.
  void push(const Slot& s) {
    fields_.push_back(s);
    slots_.push_back(s.slot);
  }
  // add() of a text held in place, with the common case, a tag of the service and a
  // value, inline: every field a reader reads passes here.
  void addInPlace(std::string_view tag, std::string_view text, FieldSource source);
  // Calls take(field) for each field with this tag, in order, until it returns true.
  template <typename Take>
  bool findIf(std::string_view tag, Take&& take) const;
  void makeRoom(std::size_t more);
  // Copies the slot's text to the end of the buffer, from where it lies.
  void toEnd(Slot& s);
  void continueFieldCopied(std::string_view line);

  std::string bytes_;  // the texts the record holds, and the tags of no slot
  std::vector<Slot> fields_;
  std::vector<std::uint16_t> slots_;  // each field's tag slot, as in fields_, side by side
  std::uint64_t line_ = 0;
};

// Calls put(item) for each item of a field in the plain-text layout: for kItems the
// "; "-separated items of a tab value (trimmed, empty ones dropped) or the lines of
// plain text; for kAddresses the addresses of a tab value (see recordSplitAddresses),
// each trimmed and ending with one point, or the lines of plain text; for kText the tab
// value as it stands, or the plain lines. Items are views into the field's text or into
// scratch, valid until the next call.
template <typename Put>
void recordForEachLine(const RecordField& f, std::string& scratch, Put&& put);

// A long value is appended in pieces of at most this many bytes, each followed by the
// caller's checkpoint (see recordAppendTabValue).
inline constexpr std::size_t kRecordValuePiece = 1 << 16;

// Appends the field's value in the tab-delimited layout to out: a tab value as it stands;
// plain lines joined with "; " (kItems), with "; " each without its final point
// (kAddresses), or with a blank (kText). A TAB inside becomes a blank, so no value can
// split a line of the output. The checkpoint, when given, is called after each piece of
// at most kRecordValuePiece bytes (it may take the output away and leave it empty).
void recordAppendTabValue(const RecordField& f, std::string& out,
                          const std::function<void(std::string&)>& checkpoint = {});
// The same for a value shorter than kRecordValuePiece, which needs no checkpoint: most
// values are, and their plain lines are joined in one pass in `room`, a buffer the
// caller keeps from value to value, then appended at once.
void recordAppendShortTabValue(const RecordField& f, std::string& out, std::string& room);

// A DOI as duplicates compare it: trimmed, ASCII letters lowered, a leading
// "https://doi.org/" (or "http://", "dx.", "doi:") taken off.
std::string recordDoiKey(std::string_view doi);

// A record's UT as duplicates compare it: trimmed, ASCII letters lowered; empty when it
// has none.
std::string recordIdKey(const Record& r);

// The duplicate key of a record: "UT " and its recordIdKey; else "DI " and its DOI key
// (see recordDoiKey); empty when it has neither (such a record is never a duplicate).
std::string recordKey(const Record& r);

// How a duplicate was recognised: by its identifier (UT, or EID within Scopus's
// records), by its DOI, or by its title, first author and year.
enum class DuplicateBy : std::uint8_t { kId, kDoi, kTitle };

// The keys of the records of one database met so far. add() takes a record's keys and
// tells which earlier record had them; a record with an identifier adds its DOI too, so
// that a record without one is matched against every earlier record's DOI. Memory: the
// bytes of each distinct key, 24 bytes of its place, size and number, and an entry of 8
// bytes in a table at most half full; until a record without an identifier comes, the
// DOIs of those with one are only held, their bytes beside their identifier's key.
class DuplicateFilter {
 public:
  struct Match {
    DuplicateBy by;
    std::uint64_t first;  // the number the earlier record was added with
  };
  // id: see recordIdKey; doi: see recordDoiKey; either may be empty. number: the
  // caller's name for the record, handed back when a later record matches it.
  std::optional<Match> add(std::string_view id, std::string_view doi, std::uint64_t number);
  // add() with the record's own keys, numbered in the order given.
  std::optional<Match> add(const Record& r);
  bool isDuplicate(const Record& r) { return add(r).has_value(); }
  // The keys held: until a record without an identifier comes, a DOI held twice counts
  // twice.
  std::size_t keys() const { return keys_.size() + held_; }

 private:
  // Every record passes here: the keys lie one after the other in one string, and an
  // open table of small entries finds them, so that a key costs no allocation of its
  // own and the table stays small enough to be looked at quickly.
  struct Entry {
    std::uint32_t check;  // the high half of the key's hash, whose low bits are its place
    std::uint32_t key;    // 1 + the key's index in keys_; 0: the entry is free
  };
  struct Key {
    std::uint64_t at;      // where the key starts in text_
    std::uint64_t number;  // the number it was added with
    std::uint32_t size;
    // Until the DOIs are indexed: the size of the DOI held right after the key (0: none),
    // with kHeldRaw when it is the DI as it stood, its key still to be made.
    std::uint32_t held;
  };
  static constexpr std::uint32_t kHeldRaw = 1u << 31;
  // Adds the key with the number, and the DOI to hold beside it; when the key was there,
  // sets first to its number and returns false.
  bool insert(std::string_view key, std::uint64_t number, std::uint64_t& first,
              std::string_view heldDoi = {}, bool heldRaw = false);
  void grow();
  // add() for a record with an identifier; rawDoi: doi is the record's DI as it stands,
  // not yet its key (see recordDoiKey), which only a filter that holds DOIs takes.
  std::optional<Match> addId(std::string_view id, std::string_view doi, bool rawDoi,
                             std::uint64_t number);
  // Puts the DOIs held into the table, in the order met, once a record needs them.
  void indexDois();

  std::vector<Entry> table_;  // a power of two of entries, at most half of them used
  std::vector<Key> keys_;     // in the order added
  std::string text_;          // "UT " or "DI " and the key, of every key, and the DOIs held
  // Exports of the service give every record an identifier: the DOIs of records that
  // have one are looked up only by a record without one, and go into the table when
  // the first such record comes, not one by one as they are met.
  bool doisIndexed_ = false;
  std::size_t held_ = 0;  // the DOIs held
  std::string key_;
  std::string id_, doi_;  // a record's keys, made anew for each
  std::uint64_t added_ = 0;
};

// How many records fill each tag (a field with more than blanks), for a look at what an
// export holds. A tag that stands twice in a record counts once for it.
class TagFillCounter {
 public:
  void add(const Record& r);
  // Each tag met, in the order first met, with its count of records.
  const std::vector<std::pair<std::string, std::uint64_t>>& counts() const { return counts_; }

 private:
  std::vector<std::pair<std::string, std::uint64_t>> counts_;
  std::vector<std::uint64_t> lastRecord_;  // per tag, the record that counted it last
  std::uint64_t records_ = 0;
};

// ===== Inline bodies =====

inline RecordField Record::field(std::size_t i) const {
  const Slot& s = fields_[i];
  const char* const bytes = bytes_.data();
  const char* const text = s.outside != nullptr ? s.outside : bytes + s.textAt;
  const std::string_view tag = s.slot != kExportNoTagSlot
                                   ? exportSlotTag(s.slot)
                                   : std::string_view(bytes + s.tagAt, s.tagSize);
  return {tag, std::string_view(text, s.textSize), s.source};
}

inline void Record::addInPlace(std::string_view tag, std::string_view text, FieldSource source) {
  const std::size_t slot = exportTagSlot(tag);
  if (slot == kExportNoTagSlot || text.empty()) return add(tag, text, source, true);
  const auto at = static_cast<std::uint32_t>(bytes_.size());
  push({at, static_cast<std::uint32_t>(tag.size()), at, static_cast<std::uint32_t>(text.size()),
        source, static_cast<std::uint16_t>(slot), text.data()});
}

inline void Record::addTabColumnInPlace(std::string_view tag, std::string_view value) {
  addInPlace(tag, value, FieldSource::kTabColumn);
}

inline void Record::addPlainFieldInPlace(std::string_view tag, std::string_view firstLine) {
  addInPlace(tag, firstLine, FieldSource::kPlainLines);
}

inline void Record::continueField(std::string_view line) {
  Slot& last = fields_.back();
  if (last.outside != nullptr) {
    // A reader's lines lie one after the other: the field grows over the next one.
    const char* const end = last.outside + last.textSize;
    if (end + kExportPlainLineBreak.size() == line.data() &&
        std::string_view(end, kExportPlainLineBreak.size()) == kExportPlainLineBreak) {
      last.textSize += static_cast<std::uint32_t>(kExportPlainLineBreak.size() + line.size());
      return;
    }
  }
  continueFieldCopied(line);
}

namespace records_detail {
// The end of the address that starts at `at` in a C1 value (see recordForEachLine).
std::size_t addressEnd(std::string_view value, std::size_t at, bool bracketed);
}  // namespace records_detail

template <typename Put>
void recordForEachLine(const RecordField& f, std::string& scratch, Put&& put) {
  if (f.source == FieldSource::kPlainLines) {
    textSplit(f.text, kExportPlainLineBreak, SplitPieces::kEvery, put);
    return;
  }
  switch (exportFieldKind(f.tag)) {
    case FieldKind::kItems:
      textSplit(f.text, kExportItemSeparator, SplitPieces::kTrimmed, put);
      return;
    case FieldKind::kAddresses: {
      const bool bracketed = textTrimBoth(f.text).starts_with('[');
      for (std::size_t at = 0; at < f.text.size();) {
        const std::size_t end = records_detail::addressEnd(f.text, at, bracketed);
        std::string_view address = textTrimBoth(f.text.substr(at, end - at));
        while (address.ends_with('.')) address.remove_suffix(1);
        at = end == f.text.size() ? end : end + 2;
        if (address.empty()) continue;
        scratch.assign(address);
        scratch += '.';
        put(std::string_view(scratch));
      }
      return;
    }
    case FieldKind::kText:
      put(f.text);
      return;
  }
}

}  // namespace tav
