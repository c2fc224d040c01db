// The run-time's dynamic value: nothing, logical, integer, floating, text or array.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tav {

class Value;
using Array = std::vector<Value>;

// A text is a byte string: every byte 0..255, NUL included, is data. Numbers keep
// whether they are whole (integer) or not (floating); both count as numbers.
// Arrays are shared on copy and never changed after they are made.
class Value {
 public:
  enum class Kind { kNil, kLogical, kInteger, kFloat, kText, kArray };

  Value() = default;
  Value(bool b) : v_(b) {}                            // NOLINT: implicit on purpose
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}  // NOLINT
  Value(std::int64_t i) : v_(i) {}                    // NOLINT
  Value(double d) : v_(d) {}                          // NOLINT
  Value(std::string s) : v_(std::move(s)) {}          // NOLINT
  Value(std::string_view s) : v_(std::string(s)) {}   // NOLINT
  Value(const char* s) : v_(std::string(s)) {}        // NOLINT
  Value(Array a) : v_(std::make_shared<const Array>(std::move(a))) {}  // NOLINT

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNil() const { return kind() == Kind::kNil; }
  bool isLogical() const { return kind() == Kind::kLogical; }
  bool isText() const { return kind() == Kind::kText; }
  bool isNumber() const { return kind() == Kind::kInteger || kind() == Kind::kFloat; }
  bool isInteger() const { return kind() == Kind::kInteger; }
  bool isArray() const { return kind() == Kind::kArray; }

  // REQUIRES: the matching is*() is true.
  bool logical() const { return std::get<bool>(v_); }
  const std::string& text() const { return std::get<std::string>(v_); }
  std::string& text() { return std::get<std::string>(v_); }
  const Array& array() const { return *std::get<std::shared_ptr<const Array>>(v_); }

  // A number as floating or as a whole number (floating values are cut toward zero).
  double number() const {
    return isInteger() ? static_cast<double>(std::get<std::int64_t>(v_)) : std::get<double>(v_);
  }
  // The whole number, or nothing for a floating value that no 64-bit integer holds after
  // the cut (beyond the range, infinite, not a number). Numbers read from files pass
  // here before they become sizes.
  std::optional<std::int64_t> integerInRange() const {
    if (isInteger()) return std::get<std::int64_t>(v_);
    const double d = std::get<double>(v_);
    // -2^63 is exact in a double; 2^63 is the first value beyond the range.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(d >= -kLimit && d < kLimit)) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  // The whole number, floating values beyond the range held at its ends (0 for not a
  // number), so that no conversion is ever undefined.
  std::int64_t integer() const {
    if (const std::optional<std::int64_t> n = integerInRange()) return *n;
    const double d = std::get<double>(v_);
    if (std::isnan(d)) return 0;
    return d < 0 ? std::numeric_limits<std::int64_t>::min()
                 : std::numeric_limits<std::int64_t>::max();
  }

  friend bool operator==(const Value& a, const Value& b) {
    if (a.isArray() || b.isArray()) return false;
    return a.v_ == b.v_;
  }

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string,
               std::shared_ptr<const Array>>
      v_;
};

}  // namespace tav
