// Test helpers of the table store: a fixture with its own folder and a fixed header date,
// and an error handler that records what was launched and answers as the test says.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/call_stack.h"
#include "base/error.h"
#include "base/file_io.h"
#include "base/memvar.h"
#include "base/test_temp_dir.h"
#include "table/area_registry.h"
#include "table/dbf_area.h"
#include "table/dbf_area_testing.h"
#include "table/field_names.h"

namespace tav {

// What a handler saw: the record and the call level that raised it.
struct SeenError {
  ErrorRecord rec;
  std::string raiser;  // level 1 as the handler runs: the operation that launched
};

// The error handler while it lives; the previous one is installed again when it goes.
// The default answer is Default where the record allows it; otherwise the run ends
// (RunEnd), as the only choice such a record offers is Quit.
class ErrorCatcher {
 public:
  using Policy = std::function<Value(ErrorRecord&)>;

  explicit ErrorCatcher(Policy policy = {}) : policy_(std::move(policy)) {}
  ErrorCatcher(const ErrorCatcher&) = delete;
  ErrorCatcher& operator=(const ErrorCatcher&) = delete;

  static Value defaultOrQuit(const ErrorRecord& rec) {
    if (rec.canDefault()) return Value(false);
    throw RunEnd{};
  }

  const std::vector<SeenError>& seen() const { return seen_; }
  std::size_t count() const { return seen_.size(); }
  const ErrorRecord& last() const { return seen_.back().rec; }
  void clear() { seen_.clear(); }

 private:
  Policy policy_;
  std::vector<SeenError> seen_;
  ErrorHandlerScope scope_{[this](ErrorRecord& rec) -> Value {
    seen_.push_back({rec, std::string(callLevel(1).name)});
    if (policy_) return policy_(rec);
    return defaultOrQuit(rec);
  }};
};

// "SUBSYSTEM/sub gen flags": the identity of a record in one comparable text.
inline std::string errorId(const ErrorRecord& rec) {
  std::string s = rec.subsystem.isText() ? rec.subsystem.text() : "???";
  s += "/" + (rec.subCode.isNumber() ? std::to_string(rec.subCode.integer()) : "???");
  s += " " + std::to_string(rec.genCode);
  s += rec.canRetry() ? " R" : " -";
  s += rec.canDefault() ? "D" : "-";
  return s;
}

constexpr DbfDate kTestDate{2024, 5, 17};
constexpr DbfDate kLaterDate{2025, 12, 31};

inline DbfDate testDate() { return kTestDate; }
inline DbfDate laterDate() { return kLaterDate; }

// Every test starts with fresh records (no table open, area 1 current); it ends with its
// tables closed while its folder still exists; the date tables carry is fixed.
class TableTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ErrorCatcher quiet;
    try {
      areaReset();
    } catch (const RunEnd&) {
    }
    memvarClear();
  }

  std::string path(std::string_view name) const { return dir_.file(name); }
  // The file's bytes as they stand. Where the system enforces sharing, a table held open
  // without sharing cannot be opened again, so its bytes come through its own handle.
  std::string bytes(std::string_view name) const {
    const std::string full = path(name);
    for (AreaNumber n = 1; n <= kAreasLooked; ++n) {
      const auto* dbf = dynamic_cast<const DbfArea*>(areaAt(n));
      if (dbf != nullptr && dbf->info(AreaInfo::kFullName).text() == full) {
        return readThrough(dbf->handle());
      }
    }
    return dir_.read(name);
  }

  TestTempDir dir_;

 private:
  static constexpr AreaNumber kAreasLooked = 255;  // far more than any test opens

  static std::string readThrough(FileHandle h) {
    std::string out(fsSeek(h, 0, kSeekEnd), '\0');
    out.resize(fsReadAt(h, out.data(), static_cast<std::uint32_t>(out.size()), 0));
    return out;
  }

  ScopedHook<DbfDateSource> date_{dbfSetDateSource, &testDate};
};

// A header as this system writes it with the test date (kTestDate).
inline std::string header(std::uint32_t count, std::uint16_t headerLen, std::uint16_t recordLen) {
  std::string h(32, '\0');
  h[0] = 0x03;
  h[1] = static_cast<char>(124);  // 2024
  h[2] = 5;
  h[3] = 17;
  for (int i = 0; i < 4; ++i)
    h[static_cast<std::size_t>(4 + i)] = static_cast<char>((count >> (8 * i)) & 0xFF);
  h[8] = static_cast<char>(headerLen & 0xFF);
  h[9] = static_cast<char>(headerLen >> 8);
  h[10] = static_cast<char>(recordLen & 0xFF);
  h[11] = static_cast<char>(recordLen >> 8);
  return h;
}

inline std::string descriptor(std::string_view name, char type, int lo, int hi) {
  std::string d(32, '\0');
  d.replace(0, name.size(), name);
  d[11] = type;
  d[16] = static_cast<char>(lo);
  d[17] = static_cast<char>(hi);
  return d;
}

// A character field of the given length.
inline Value charRow(std::string_view name, int length) {
  return Value(Array{Value(name), Value("C"), Value(length), Value(0)});
}
inline Value numRow(std::string_view name, int width, int decimals) {
  return Value(Array{Value(name), Value("N"), Value(width), Value(decimals)});
}

}  // namespace tav
