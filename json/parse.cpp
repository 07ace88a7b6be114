/*
 * Parses JSON text into a Value that records where each value starts and ends, or returns a
 * ParseError carrying a message and a line and column. Parser is recursive descent over a byte
 * cursor. parse_value dispatches on the first byte, arrays and objects recurse with a depth count
 * checked against kMaxDepth, and strings and numbers are scanned in place. The cursor, the line
 * number and the line's start are shared state, and only skip_whitespace moves to a new line. The
 * first failure is stored in error_, and each caller returns false up to run.
 */
#include "json/parse.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "json/number_text.hpp"
#include "json/utf8.hpp"
#include "json/write.hpp"

namespace kestrune::json {

namespace {

constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kEndOfHexEscape = "unexpected end of hex escape";
constexpr std::string_view kTrailingComma = "trailing comma";

// How a byte inside a string is handled.
enum class StringByte : std::uint8_t { plain, quote, backslash, control, non_ascii };

// Bytes below 0x20 are control and bytes from 0x80 up are non_ascii, checked as UTF-8. The quote
// and the backslash end a plain run. Every other byte stays plain, the zero value.
constexpr std::array<StringByte, 256> kStringBytes = [] {
  std::array<StringByte, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = StringByte::control;
  for (int c = 0x80; c < 0x100; ++c) table[c] = StringByte::non_ascii;
  table['"'] = StringByte::quote;
  table['\\'] = StringByte::backslash;
  return table;
}();

bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  explicit Parser(std::string_view text)
      : p_(reinterpret_cast<const unsigned char*>(text.data())),
        end_(p_ + text.size()),
        line_start_(p_) {}

  std::expected<Value, ParseError> run() {
    Value value;
    if (!parse_value(value, 0)) return std::unexpected(std::move(error_));
    skip_whitespace();
    if (p_ != end_) return std::unexpected(fail_at(peeked(), "trailing characters"));
    return value;
  }

 private:
  // Where reading stopped once every byte before `p` was consumed.
  Position consumed(const unsigned char* p) const {
    // Columns count bytes since the line's start, so a multibyte character occupies several
    // columns.
    return {line_, static_cast<std::uint32_t>(p - line_start_)};
  }
  Position consumed() const { return consumed(p_); }
  // Where reading stopped when the byte at the cursor was looked at.
  Position peeked() const { return consumed(p_ < end_ ? p_ + 1 : end_); }

  ParseError fail_at(Position position, std::string_view message) {
    return ParseError{std::string(message), position};
  }
  bool fail(Position position, std::string_view message) {
    error_ = fail_at(position, message);
    return false;
  }

  void skip_whitespace() {
    while (p_ < end_) {
      const unsigned char c = *p_;
      if (c == ' ' || c == '\t' || c == '\r') {
        ++p_;
      } else if (c == '\n') {
        ++p_;
        ++line_;
        line_start_ = p_;
      } else {
        return;
      }
    }
  }

  bool parse_value(Value& out, std::size_t depth) {
    skip_whitespace();
    if (p_ == end_) return fail(peeked(), kEofValue);
    // A value's start counts its first byte, while its end from consumed() counts through its last
    // byte.
    const Position start = peeked();
    switch (*p_) {
      case 'n':
        if (!parse_ident("null")) return false;
        out = Value(Null{}, start, consumed());
        return true;
      case 't':
        if (!parse_ident("true")) return false;
        out = Value(true, start, consumed());
        return true;
      case 'f':
        if (!parse_ident("false")) return false;
        out = Value(false, start, consumed());
        return true;
      case '"': {
        std::string text;
        if (!parse_string(text)) return false;
        out = Value(std::move(text), start, consumed());
        return true;
      }
      case '[':
        return parse_array(out, start, depth);
      case '{':
        return parse_object(out, start, depth);
      default:
        if (*p_ == '-' || is_digit(*p_)) return parse_number(out, start);
        return fail(peeked(), "expected value");
    }
  }

  bool parse_ident(std::string_view word) {
    ++p_;
    // The first letter was already matched by the switch. Each later letter is consumed before it
    // is compared, so "nxll" fails at column 2.
    for (const char expected : word.substr(1)) {
      if (p_ == end_) return fail(consumed(), kEofValue);
      if (*p_++ != static_cast<unsigned char>(expected)) return fail(consumed(), "expected ident");
    }
    return true;
  }

  bool enter(std::size_t depth) {
    // A container at depth d is allowed only while d + 1 < kMaxDepth, so at most kMaxDepth - 1
    // containers nest. The refusal is reported at the opening bracket, which has not been consumed
    // yet.
    if (depth + 1 >= kMaxDepth) return fail(peeked(), "recursion limit exceeded");
    ++p_;
    skip_whitespace();
    return true;
  }

  bool parse_array(Value& out, Position start, std::size_t depth) {
    if (!enter(depth)) return false;
    Array items;
    if (p_ == end_) return fail(peeked(), kEofList);
    if (*p_ != ']') {
      while (true) {
        // Each element is built in place, so a failure simply discards the partly filled array
        // along with it.
        if (!parse_value(items.emplace_back(), depth + 1)) return false;
        skip_whitespace();
        if (p_ == end_) return fail(peeked(), kEofList);
        if (*p_ == ']') break;
        if (*p_ != ',') return fail(peeked(), "expected `,` or `]`");
        ++p_;
        skip_whitespace();
        if (p_ == end_) return fail(peeked(), kEofValue);
        // After a comma the next byte must start a value. A closing bracket there, as in "[1,]",
        // is reported as a trailing comma.
        if (*p_ == ']') return fail(peeked(), kTrailingComma);
      }
    }
    ++p_;
    out = Value(std::move(items), start, consumed());
    return true;
  }

  bool parse_object(Value& out, Position start, std::size_t depth) {
    if (!enter(depth)) return false;
    Object members;
    if (p_ == end_) return fail(peeked(), kEofObject);
    if (*p_ != '}') {
      while (true) {
        // Whitespace before each key was already skipped by enter or by the comma branch.
        if (*p_ != '"') return fail(peeked(), "key must be a string");
        Member& member = members.emplace_back();
        if (!parse_string(member.name)) return false;
        // name_end is the position just past the key's closing quote.
        member.name_end = consumed();
        skip_whitespace();
        if (p_ == end_) return fail(peeked(), kEofObject);
        if (*p_ != ':') return fail(peeked(), "expected `:`");
        ++p_;
        // parse_value skips the whitespace after the colon itself.
        if (!parse_value(member.value, depth + 1)) return false;
        skip_whitespace();
        if (p_ == end_) return fail(peeked(), kEofObject);
        if (*p_ == '}') break;
        if (*p_ != ',') return fail(peeked(), "expected `,` or `}`");
        ++p_;
        skip_whitespace();
        if (p_ == end_) return fail(peeked(), kEofValue);
        if (*p_ == '}') return fail(peeked(), kTrailingComma);
      }
    }
    ++p_;
    out = Value(std::move(members), start, consumed());
    return true;
  }

  // The cursor is on the opening quote; invalid UTF-8 is reported at the closing quote, after
  // faults met earlier in the string, as serde_json does.
  bool parse_string(std::string& out) {
    ++p_;
    // run marks the start of bytes copied verbatim, including non-ASCII ones; they are appended in
    // one piece at a quote or a backslash.
    const unsigned char* run = p_;
    bool malformed_utf8 = false;
    while (true) {
      while (p_ < end_ && kStringBytes[*p_] == StringByte::plain) ++p_;
      if (p_ == end_) return fail(consumed(), kEofString);
      switch (kStringBytes[*p_]) {
        case StringByte::quote:
          out.append(reinterpret_cast<const char*>(run), p_ - run);
          ++p_;
          // The closing quote is consumed first, so a UTF-8 fault is reported just past it.
          if (malformed_utf8) return fail(consumed(), "invalid unicode code point");
          return true;
        case StringByte::backslash:
          out.append(reinterpret_cast<const char*>(run), p_ - run);
          ++p_;
          if (!parse_escape(out)) return false;
          run = p_;
          break;
        case StringByte::control:
          return fail_control_character();
        default: {
          const std::size_t length = utf8_sequence_length(p_, end_);
          // Invalid UTF-8 is only noted, and a bad lead skips one byte. A later bad escape,
          // control byte or end of input in the same string is therefore reported first.
          if (length == 0) malformed_utf8 = true;
          p_ += length == 0 ? 1 : length;
          break;
        }
      }
    }
  }

  bool fail_control_character() {
    // A raw line break has been consumed, so reading stopped at the start of the next line.
    if (*p_ == '\n')
      return fail({line_ + 1, 0},
                  "control character (\\u0000-\\u001F) found while parsing a string");
    // Other control bytes count as consumed. For example, a tab after `"a` is reported at column
    // 3.
    ++p_;
    return fail(consumed(), "control character (\\u0000-\\u001F) found while parsing a string");
  }

  bool parse_escape(std::string& out) {
    if (p_ == end_) return fail(consumed(), kEofString);
    switch (*p_++) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        return parse_unicode_escape(out);
      default:
        return fail(consumed(), "invalid escape");
    }
  }

  bool parse_hex4(std::uint32_t& unit) {
    // With fewer than four bytes left, the cursor jumps to the end and EOF in a string is reported
    // there.
    if (end_ - p_ < 4) {
      p_ = end_;
      return fail(consumed(), kEofString);
    }
    unit = 0;
    bool valid = true;
    // All four bytes are consumed even after a bad digit, so "invalid escape" is reported past the
    // fourth byte.
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_digit(p_[i]);
      valid = valid && digit >= 0;
      unit = unit * 16 + static_cast<std::uint32_t>(digit < 0 ? 0 : digit);
    }
    p_ += 4;
    return valid || fail(consumed(), "invalid escape");
  }

  bool expect_escape_byte(unsigned char wanted) {
    if (p_ == end_) return fail(consumed(), kEofString);
    if (*p_++ != wanted) return fail(consumed(), kEndOfHexEscape);
    return true;
  }

  bool parse_unicode_escape(std::string& out) {
    std::uint32_t unit = 0;
    if (!parse_hex4(unit)) return false;
    // A trailing surrogate with no leading one before it is refused outright.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(consumed(), kLoneSurrogate);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      std::uint32_t trail = 0;
      if (!expect_escape_byte('\\') || !expect_escape_byte('u') || !parse_hex4(trail)) {
        return false;
      }
      if (trail < 0xDC00 || trail > 0xDFFF) return fail(consumed(), kLoneSurrogate);
      unit = 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00);
    }
    append_utf8(out, unit);
    return true;
  }

  void skip_digits() {
    while (p_ < end_ && is_digit(*p_)) ++p_;
  }

  bool parse_number(Value& out, Position start) {
    const unsigned char* first = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return fail(consumed(), kEofValue);
    std::uint64_t magnitude = 0;
    bool overflow = false;
    if (*p_ == '0') {
      ++p_;
      // A leading zero may not be followed by another digit. For "01" the error points at the "1".
      if (p_ < end_ && is_digit(*p_)) return fail(peeked(), kInvalidNumber);
    } else if (is_digit(*p_)) {
      for (; p_ < end_ && is_digit(*p_); ++p_) {
        const std::uint64_t digit = *p_ - '0';
        // The bound is tested before multiplying. 18446744073709551615 fits, and
        // 18446744073709551616 sets overflow on its last digit; the wrapped value is then ignored,
        // because overflowing text goes to float_value.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
        magnitude = magnitude * 10 + digit;
      }
    } else {
      // After "-" a non-digit, as in "-x", is consumed and reported.
      ++p_;
      return fail(consumed(), kInvalidNumber);
    }
    bool is_float = false;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_) return fail(peeked(), kEofValue);
      if (!is_digit(*p_)) return fail(peeked(), kInvalidNumber);
      skip_digits();
      is_float = true;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      // An exponent cut off by the end of input, as in "1e", is an EOF error rather than an
      // invalid number.
      if (p_ == end_) return fail(consumed(), kEofValue);
      if (!is_digit(*p_)) {
        ++p_;
        return fail(consumed(), kInvalidNumber);
      }
      skip_digits();
      is_float = true;
    }
    // Only integers that fit in 64 bits stay exact. Fractions, exponents and overflowing digit
    // runs are converted to a double from the whole text.
    if (!is_float && !overflow) return integer_value(out, start, negative, magnitude);
    return float_value(out, start, first);
  }

  bool integer_value(Value& out, Position start, bool negative, std::uint64_t magnitude) {
    constexpr std::uint64_t kMostNegative = std::uint64_t{1} << 63;
    if (!negative) {
      out = Value(magnitude, start, consumed());
    } else if (magnitude == 0) {
      // "-0" becomes the double -0.0, since no integer type can keep a negative zero.
      out = Value(-0.0, start, consumed());
    } else if (magnitude <= kMostNegative) {
      // The negation is done in unsigned arithmetic, so a magnitude of 2^63 converts to the most
      // negative int64 without signed overflow.
      out = Value(static_cast<std::int64_t>(0 - magnitude), start, consumed());
    } else {
      // Magnitudes beyond 2^63 become a double and may lose precision, as with
      // -18446744073709551615.
      out = Value(-static_cast<double>(magnitude), start, consumed());
    }
    return true;
  }

  bool float_value(Value& out, Position start, const unsigned char* first) {
    const auto number = json_number_as_double(std::string_view(
        reinterpret_cast<const char*>(first), static_cast<std::size_t>(p_ - first)));
    // Values too large for a double, such as 1e400, are refused here; values too small come back
    // as a zero of the same sign.
    if (!number) return fail(consumed(), "number out of range");
    out = Value(*number, start, consumed());
    return true;
  }

  const unsigned char* p_;
  const unsigned char* end_;
  const unsigned char* line_start_;
  // Lines are counted from 1.
  std::uint32_t line_ = 1;
  // error_ holds the first failure until run moves it out.
  ParseError error_;
};

}  // namespace

std::string ParseError::text() const {
  std::string out = message;
  out += " at line ";
  write_json_integer(out, std::uint64_t{position.line});
  out += " column ";
  write_json_integer(out, std::uint64_t{position.column});
  return out;
}

// Each call builds its own Parser, so calls share no state.
std::expected<Value, ParseError> parse(std::string_view text) {
  return Parser(text).run();
}

}  // namespace kestrune::json
