#include "json/write.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "json/append.hpp"

namespace kestrune::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// 0: written as it is; otherwise the letter of its two-character escape, or 'u' for \u00XX.
constexpr std::array<char, 256> kEscapes = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 'u';
  table['"'] = '"';
  table['\\'] = '\\';
  table['\b'] = 'b';
  table['\f'] = 'f';
  table['\n'] = 'n';
  table['\r'] = 'r';
  table['\t'] = 't';
  return table;
}();

std::size_t escaped_length(char escape) {
  if (escape == 0) return 1;
  return escape == 'u' ? 6 : 2;
}

char* write_escaped(char* p, std::string_view text) {
  for (const char c : text) {
    const char escape = kEscapes[static_cast<unsigned char>(c)];
    if (escape == 0) {
      *p++ = c;
      continue;
    }
    *p++ = '\\';
    *p++ = escape;
    if (escape == 'u') {
      const auto byte = static_cast<unsigned char>(c);
      *p++ = '0';
      *p++ = '0';
      *p++ = kHex[byte >> 4];
      *p++ = kHex[byte & 0xF];
    }
  }
  return p;
}

template <class Integer>
void write_integer(std::string& out, Integer n) {
  append_with(out, 20, [n](char* p) { return std::to_chars(p, p + 20, n).ptr; });
}

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
  std::size_t length = 2;
  for (const char c : text) length += escaped_length(kEscapes[static_cast<unsigned char>(c)]);
  append_with(out, length, [text, length](char* p) {
    *p++ = '"';
    if (length == text.size() + 2) {
      p = std::copy(text.begin(), text.end(), p);
    } else {
      p = write_escaped(p, text);
    }
    *p++ = '"';
    return p;
  });
}

void Writer::newline() {
  out_ += '\n';
  out_.append(std::size_t{depth_} * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (!first_in_container_) out_ += ',';
  first_in_container_ = false;
  if (layout_ == Layout::pretty) newline();
}

void Writer::key(std::string_view name) {
  before_value();
  write_json_string(out_, name);
  out_ += layout_ == Layout::pretty ? ": " : ":";
  after_key_ = true;
}

void Writer::begin_object() {
  before_value();
  out_ += '{';
  ++depth_;
  first_in_container_ = true;
}

void Writer::end_object() {
  --depth_;
  if (layout_ == Layout::pretty && !first_in_container_) newline();
  out_ += '}';
  first_in_container_ = false;
}

void Writer::begin_array() {
  before_value();
  out_ += '[';
  ++depth_;
  first_in_container_ = true;
}

void Writer::end_array() {
  --depth_;
  if (layout_ == Layout::pretty && !first_in_container_) newline();
  out_ += ']';
  first_in_container_ = false;
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::number(double x) {
  before_value();
  write_json_number(out_, x);
}

void Writer::number(std::optional<double> x) {
  before_value();
  write_json_number(out_, x);
}

void Writer::integer(std::uint64_t n) {
  before_value();
  write_integer(out_, n);
}

void Writer::integer(std::int64_t n) {
  before_value();
  write_integer(out_, n);
}

void Writer::string(std::string_view text) {
  before_value();
  write_json_string(out_, text);
}

void Writer::value(const Value& v) {
  switch (v.kind()) {
    case Kind::null:
      null();
      return;
    case Kind::boolean:
      boolean(v.as_bool());
      return;
    case Kind::u64:
      integer(v.as_u64());
      return;
    case Kind::i64:
      integer(v.as_i64());
      return;
    case Kind::f64:
      number(v.as_f64());
      return;
    case Kind::string:
      string(v.as_string());
      return;
    case Kind::array:
      begin_array();
      for (const Value& item : v.as_array()) value(item);
      end_array();
      return;
    case Kind::object:
      begin_object();
      for (const Member& member : v.as_object()) {
        key(member.name);
        value(member.value);
      }
      end_object();
      return;
  }
}

std::string to_text(const Value& v, Layout layout) {
  std::string out;
  Writer writer(out, layout);
  writer.value(v);
  return out;
}

}  // namespace kestrune::json
