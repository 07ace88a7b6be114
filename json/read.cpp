/*
 * Builds the refusal messages and positions every reader shares, and reads the scalar and
 * enumeration kinds. Each failure goes through read_error, which keeps a position only in text
 * mode. invalid_type and invalid_value name the found value through describe and place it with
 * stopped_at. Length, missing-field and duplicate-field errors are placed at the end of the array,
 * the end of the record or the end of the repeated name. read_variant takes an enumeration word
 * either as a bare string or as a one-member map whose value is null.
 */
#include "json/read.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "json/member_order.hpp"
#include "json/write.hpp"

namespace kestrune::json {

namespace {

// Writes n in lowercase base 16, with no prefix or padding; a byte value needs at most two of the
// eight buffer characters, e.g. 27 becomes 1b.
void append_hex(std::string& out, unsigned n) {
  char buffer[8];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n, 16);
  out.append(buffer, end);
}

// Quoted the way a debugging print shows a text, so that control characters stay visible.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  // Works byte by byte: bytes from 0x80 up pass through unchanged, so multibyte UTF-8 text is kept
  // as written.
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += "\\u{";
          append_hex(out, static_cast<unsigned char>(c));
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_float(std::string& out, double x) {
  if (std::isnan(x)) {
    out += "NaN";
  } else if (std::isinf(x)) {
    out += x < 0 ? "-inf" : "inf";
  } else {
    write_json_number(out, x);
  }
}

// A reader consumes a scalar it judges but only peeks at the bracket of a sequence or map.
Position stopped_at(const Value& found) {
  if (found.kind() != Kind::array && found.kind() != Kind::object) return found.end();
  Position before = found.position();
  if (before.column > 0) --before.column;
  return before;
}

std::optional<std::size_t> find_word(std::span<const std::string_view> words,
                                     std::string_view word) {
  auto found = std::find(words.begin(), words.end(), word);
  if (found == words.end()) return std::nullopt;
  return static_cast<std::size_t>(found - words.begin());
}

template <class I>
Read<I> read_integer(const Value& value, Mode mode, std::string_view type) {
  // std::in_range compares across signedness exactly. An i64 -1 read as u32, or a u64 70000 read
  // as u16, is an invalid value ("invalid value: integer `70000`, expected u16"), while a float
  // kind falls to the default and is an invalid type.
  switch (value.kind()) {
    case Kind::u64:
      if (std::in_range<I>(value.as_u64())) return static_cast<I>(value.as_u64());
      return std::unexpected(invalid_value(value, mode, type));
    case Kind::i64:
      if (std::in_range<I>(value.as_i64())) return static_cast<I>(value.as_i64());
      return std::unexpected(invalid_value(value, mode, type));
    default:
      return std::unexpected(invalid_type(value, mode, type));
  }
}

Read<std::size_t> read_word(Position at, Mode mode, std::string_view word,
                            std::span<const std::string_view> words) {
  if (auto index = find_word(words, word)) return *index;
  return std::unexpected(unknown_variant(at, mode, word, words));
}

// {"word": null}: the argument form judges the member count first, the text form the first
// member first.
Read<std::size_t> read_variant_object(const Value& value, Mode mode,
                                      std::span<const std::string_view> words) {
  const Object& object = value.as_object();
  // Argument mode refuses any member count but one before looking at a name, e.g. {} gives
  // "invalid value: map, expected map with a single key"; text mode refuses only an empty map
  // here, at the map's end.
  if (mode == Mode::argument) {
    if (member_count(object, mode) != 1) {
      return std::unexpected(invalid_value(value, mode, "map with a single key"));
    }
  } else if (object.empty()) {
    return std::unexpected(read_error(value.end(), mode, "expected value"));
  }
  // Argument mode takes the last stored member, text mode the first; text mode then judges that
  // member fully before noticing any others.
  const Member& member = mode == Mode::argument ? object.back() : object.front();
  auto index = read_word(member.name_end, mode, member.name, words);
  if (!index) return index;
  // The payload must be null: {"word": 1} is refused with "invalid type: integer `1`, expected
  // unit", but only after the word itself has been accepted.
  if (!member.value.is_null()) return std::unexpected(invalid_type(member.value, mode, "unit"));
  // A second member is refused at the end of the first member's null value, so the error points
  // just past that null.
  if (mode == Mode::text && object.size() > 1) {
    return std::unexpected(read_error(member.value.end(), mode, "expected value"));
  }
  return index;
}

}  // namespace

std::string ReadError::text() const {
  // Reuses ParseError::text so that read failures and parse failures format their positions
  // identically.
  if (!position) return message;
  return ParseError{message, *position}.text();
}

std::string describe_boolean(bool b) {
  return b ? "boolean `true`" : "boolean `false`";
}

std::string describe_integer(std::int64_t n) {
  std::string text = "integer `";
  write_json_integer(text, n);
  text += '`';
  return text;
}

std::string describe_integer(std::uint64_t n) {
  std::string text = "integer `";
  write_json_integer(text, n);
  text += '`';
  return text;
}

std::string describe_float(double x) {
  std::string text = "floating point `";
  append_float(text, x);
  text += '`';
  return text;
}

std::string describe_string(std::string_view text) {
  std::string described = "string ";
  append_quoted(described, text);
  return described;
}

std::string describe(const Value& found) {
  switch (found.kind()) {
    case Kind::null:
      return std::string(kNullName);
    case Kind::boolean:
      return describe_boolean(found.as_bool());
    case Kind::u64:
      return describe_integer(found.as_u64());
    case Kind::i64:
      return describe_integer(found.as_i64());
    case Kind::f64:
      return describe_float(found.as_double());
    case Kind::string:
      return describe_string(found.as_string());
    case Kind::array:
      return std::string(kSequenceName);
    case Kind::object:
      break;
  }
  return std::string(kMapName);
}

std::string invalid_type_text(std::string_view found, std::string_view expected) {
  std::string message = "invalid type: ";
  message += found;
  message += ", expected ";
  message += expected;
  return message;
}

std::string invalid_value_text(std::string_view found, std::string_view expected) {
  std::string message = "invalid value: ";
  message += found;
  message += ", expected ";
  message += expected;
  return message;
}

std::string invalid_length_text(std::size_t length, std::string_view expected) {
  std::string message = "invalid length ";
  write_json_integer(message, length);
  message += ", expected ";
  message += expected;
  return message;
}

std::string missing_field_text(std::string_view name) {
  std::string message = "missing field `";
  message += name;
  message += '`';
  return message;
}

std::string duplicate_field_text(std::string_view name) {
  std::string message = "duplicate field `";
  message += name;
  message += '`';
  return message;
}

ReadError read_error(Position at, Mode mode, std::string message) {
  ReadError error{std::move(message), std::nullopt};
  // In argument mode the position is dropped, so text() prints the bare message.
  if (mode == Mode::text) error.position = at;
  return error;
}

ReadError invalid_type(const Value& found, Mode mode, std::string_view expected) {
  return read_error(stopped_at(found), mode, invalid_type_text(describe(found), expected));
}

ReadError invalid_value(const Value& found, Mode mode, std::string_view expected) {
  return read_error(stopped_at(found), mode, invalid_value_text(describe(found), expected));
}

ReadError invalid_length(const Value& array, Mode mode, std::size_t length,
                         std::string_view expected) {
  return read_error(array.end(), mode, invalid_length_text(length, expected));
}

ReadError missing_field(const Value& record, Mode mode, std::string_view name) {
  return read_error(record.end(), mode, missing_field_text(name));
}

ReadError duplicate_field(const Member& member, Mode mode) {
  return read_error(member.name_end, mode, duplicate_field_text(member.name));
}

std::string expected_words(std::span<const std::string_view> words) {
  std::string text;
  // One or two words get no prefix; an empty list yields an empty string, which unknown_variant
  // replaces with its own wording.
  if (words.size() > 2) text = "one of ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += words.size() == 2 ? " or " : ", ";
    text += '`';
    text += words[i];
    text += '`';
  }
  return text;
}

std::string with_elements(std::string_view expecting, std::size_t count) {
  std::string text(expecting);
  text += " with ";
  write_json_integer(text, count);
  text += count == 1 ? " element" : " elements";
  return text;
}

ReadError unknown_variant(Position at, Mode mode, std::string_view word,
                          std::span<const std::string_view> words) {
  std::string message = "unknown variant `";
  message += word;
  // E.g. the word shares with the words contracts and percent_of_capital gives: unknown variant
  // `shares`, expected `contracts` or `percent_of_capital`.
  message += words.empty() ? "`, there are no variants" : "`, expected ";
  message += expected_words(words);
  return read_error(at, mode, std::move(message));
}

Read<std::uint16_t> read_u16(const Value& value, Mode mode) {
  return read_integer<std::uint16_t>(value, mode, "u16");
}

Read<std::uint32_t> read_u32(const Value& value, Mode mode) {
  return read_integer<std::uint32_t>(value, mode, "u32");
}

Read<std::int32_t> read_i32(const Value& value, Mode mode) {
  return read_integer<std::int32_t>(value, mode, "i32");
}

Read<std::uint64_t> read_u64(const Value& value, Mode mode) {
  return read_integer<std::uint64_t>(value, mode, "u64");
}

Read<double> read_f64(const Value& value, Mode mode) {
  // Any numeric kind is accepted and converted through as_double, so an integer token is read as a
  // double as well.
  if (!value.is_number()) return std::unexpected(invalid_type(value, mode, "f64"));
  return value.as_double();
}

Read<bool> read_bool(const Value& value, Mode mode) {
  if (value.kind() != Kind::boolean) return std::unexpected(invalid_type(value, mode, "a boolean"));
  return value.as_bool();
}

Read<std::string> read_string(const Value& value, Mode mode) {
  if (value.kind() != Kind::string) return std::unexpected(invalid_type(value, mode, "a string"));
  return value.as_string();
}

Read<std::size_t> read_variant(const Value& value, Mode mode,
                               std::span<const std::string_view> words) {
  switch (value.kind()) {
    case Kind::string:
      // A bare string is the word itself; an unknown word is reported at the end of the string
      // value.
      return read_word(value.end(), mode, value.as_string(), words);
    case Kind::object:
      return read_variant_object(value, mode, words);
    default:
      // Text mode reports any other kind as a plain "expected value" at value.position(), not at
      // stopped_at; argument mode gives e.g. "invalid type: integer `5`, expected string or map".
      if (mode == Mode::text) {
        return std::unexpected(read_error(value.position(), mode, "expected value"));
      }
      return std::unexpected(invalid_type(value, mode, "string or map"));
  }
}

}  // namespace kestrune::json
