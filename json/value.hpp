#pragma once
// A parsed JSON value. Object members stay in text order with duplicates kept, so readers can
// refuse a member given twice; integers and floats stay apart (5 vs 5.0); every value knows
// where it started in the text.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrune::json {

struct Position {
  std::uint32_t line = 1;    // 1-based
  std::uint32_t column = 0;  // 1-based column of the value's first byte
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
  Value(T&& data, Position position = {})
    requires std::is_constructible_v<Storage, T&&>
      : data_(std::forward<T>(data)), position_(position) {}

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  Position position() const { return position_; }

  bool is_null() const { return kind() == Kind::null; }
  bool is_number() const { return kind() == Kind::u64 || kind() == Kind::i64 || kind() == Kind::f64; }
  bool is_integer() const { return kind() == Kind::u64 || kind() == Kind::i64; }

  bool as_bool() const { return std::get<bool>(data_); }
  std::uint64_t as_u64() const { return std::get<std::uint64_t>(data_); }
  std::int64_t as_i64() const { return std::get<std::int64_t>(data_); }
  // Any number as a double (integers converted).
  double as_double() const;
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  Object& as_object() { return std::get<Object>(data_); }

  // The first member of that name, or null when there is none.
  const Value* find(std::string_view name) const;

  const Storage& storage() const { return data_; }

  friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

 private:
  Storage data_;
  Position position_;
};

struct Member {
  std::string name;
  Value value;
  friend bool operator==(const Member&, const Member&) = default;
};

}  // namespace kestrune::json
