#pragma once
// A parsed JSON value. Object members stay in text order with duplicates kept, so readers can
// refuse a member given twice; integers and floats stay apart (5 vs 5.0); every value knows
// where it started and where it ended in the text.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kestrune::json {

// Line and column as serde_json counts them: the column is the number of bytes of the line
// read so far, so a position "at" a byte names that byte's 1-based column and column 0 means
// nothing of the line was read.
struct Position {
  std::uint32_t line = 1;
  std::uint32_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct Null {
  friend bool operator==(Null, Null) = default;
};

class Value;
struct Member;
using Array = std::vector<Value>;
using Object = std::vector<Member>;

enum class Kind : std::uint8_t { null, boolean, u64, i64, f64, string, array, object };

class Value {
 public:
  // Non-negative integers are u64, negative ones i64; integers beyond both ranges, -0 and
  // anything with a fraction or an exponent are f64.
  using Storage =
      std::variant<Null, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>;

  Value() = default;
  template <class T>
  Value(T&& data, Position position = {},
        Position end = {}) requires std::is_constructible_v<Storage, T&&>
      : data_(std::forward<T>(data)), position_(position), end_(end) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  // The 1-based column of the value's first byte.
  Position position() const { return position_; }
  // The column of the value's last byte (closing quote, bracket or brace, last digit): where
  // a reader that consumed the value stopped.
  Position end() const { return end_; }

  bool is_null() const { return kind() == Kind::null; }
  bool is_number() const { return is_integer() || kind() == Kind::f64; }
  bool is_integer() const { return kind() == Kind::u64 || kind() == Kind::i64; }

  bool as_bool() const { return std::get<bool>(data_); }
  std::uint64_t as_u64() const { return std::get<std::uint64_t>(data_); }
  std::int64_t as_i64() const { return std::get<std::int64_t>(data_); }
  double as_f64() const { return std::get<double>(data_); }
  // Any number as a double (integers converted).
  double as_double() const;
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  Object& as_object() { return std::get<Object>(data_); }

  // The first member of that name, or null when there is none or this is not an object.
  const Value* find(std::string_view name) const;

  const Storage& storage() const { return data_; }

  // Compares the data only, not where it stood in the text.
  friend bool operator==(const Value& a, const Value& b);

 private:
  Storage data_;
  Position position_;
  Position end_;
};

struct Member {
  std::string name;
  Value value;
  // The column of the name's closing quote.
  Position name_end = {};
  friend bool operator==(const Member& a, const Member& b) {
    return a.name == b.name && a.value == b.value;
  }
};

// Defined once Member is complete: comparing objects compares their members.
inline bool operator==(const Value& a, const Value& b) {
  return a.storage() == b.storage();
}

}  // namespace kestrune::json
