#pragma once
// Appending JSON writer, compact or pretty (two-space indent, "[]" and "{}" when empty, no
// final newline). Numbers through write_json_number; texts escaped only where JSON requires.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "json/value.hpp"

namespace kestrune::json {

// Shortest text that reads back to the same double: plain notation with at least one decimal
// for 1e-5 <= |x| < 1e16 (5000.0, 0.04), else d[.ddd]e±X (1e+16, 1.5e-7); 0 is 0.0 and -0 is
// -0.0; a value that is not finite, or absent, is null.
void write_json_number(std::string& out, double x);
void write_json_number(std::string& out, std::optional<double> x);
// Quoted, escaping only the quotation mark, the reverse solidus and control characters;
// UTF-8 is written raw, and a byte that is not part of well-formed UTF-8 becomes U+FFFD.
void write_json_string(std::string& out, std::string_view text);
// An integer's decimal digits, as JSON and every message of the system write it.
void write_json_integer(std::string& out, std::int64_t n);
void write_json_integer(std::string& out, std::uint64_t n);

enum class Layout : std::uint8_t { compact, pretty };

class Writer {
 public:
  explicit Writer(std::string& out, Layout layout = Layout::compact) : out_(out), layout_(layout) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The name of the next member of the open object.
  void key(std::string_view name);

  void null();
  void boolean(bool b);
  void number(double x);
  void number(std::optional<double> x);
  void integer(std::uint64_t n);
  void integer(std::int64_t n);
  void integer(std::uint32_t n) { integer(std::uint64_t{n}); }
  void integer(std::int32_t n) { integer(std::int64_t{n}); }
  void integer(std::uint16_t n) { integer(std::uint64_t{n}); }
  void string(std::string_view text);
  void value(const Value& v);

  // key(name) followed by the value: bool, any integer, double, text, Value, or an optional
  // of one of these (null when absent).
  template <class T>
  void member(std::string_view name, const T& v) {
    key(name);
    write(v);
  }

  std::string& out() { return out_; }

 private:
  template <class T>
  void write(const T& v) {
    if constexpr (std::same_as<T, bool>) {
      boolean(v);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
      integer(std::int64_t{v});
    } else if constexpr (std::is_integral_v<T>) {
      integer(std::uint64_t{v});
    } else if constexpr (std::is_floating_point_v<T>) {
      number(static_cast<double>(v));
    } else if constexpr (std::same_as<T, Value>) {
      value(v);
    } else if constexpr (requires {
                           v.has_value();
                           *v;
                         }) {
      if (v.has_value()) {
        write(*v);
      } else {
        null();
      }
    } else {
      string(std::string_view(v));
    }
  }

  void before_value();
  void newline();

  std::string& out_;
  Layout layout_;
  std::uint32_t depth_ = 0;
  bool first_in_container_ = true;
  bool after_key_ = false;
};

// Whole-value convenience.
std::string to_text(const Value& v, Layout layout = Layout::compact);

}  // namespace kestrune::json
