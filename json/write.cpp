#include "json/write.hpp"

#include <array>
#include <charconv>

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

template <class Integer>
void write_integer(std::string& out, Integer n) {
  std::array<char, 24> digits{};
  char* end = std::to_chars(digits.begin(), digits.end(), n).ptr;
  out.append(digits.data(), end);
}

}  // namespace

void write_json_string(std::string& out, std::string_view text) {
  out += '"';
  const char* run = text.data();
  const char* const end = text.data() + text.size();
  for (const char* p = run; p < end; ++p) {
    const char escape = kEscapes[static_cast<unsigned char>(*p)];
    if (escape == 0) continue;
    out.append(run, p);
    out += '\\';
    out += escape;
    if (escape == 'u') {
      const auto c = static_cast<unsigned char>(*p);
      out += "00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
    run = p + 1;
  }
  out.append(run, end);
  out += '"';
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
