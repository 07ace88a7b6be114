#pragma once
// Strict JSON text parser: UTF-8 validated, depth-limited, no byte-order mark, numbers that
// overflow a double refused. Messages and positions follow serde_json's, so a file's reader
// can report "EOF while parsing a value at line 1 column 0". Never throws on bad input.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace kestrune::json {

// The 128th array or object nested inside one another is refused ("recursion limit
// exceeded"), which keeps a hand-edited or crafted text from exhausting the stack.
inline constexpr std::size_t kMaxDepth = 128;

struct ParseError {
  std::string message;  // e.g. "EOF while parsing a value", "trailing characters"
  Position position;    // where reading stopped
  // "{message} at line {line} column {column}"
  std::string text() const;
  friend bool operator==(const ParseError&, const ParseError&) = default;
};

std::expected<Value, ParseError> parse(std::string_view text);

}  // namespace kestrune::json
