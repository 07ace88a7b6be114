#pragma once
// Strict JSON text parser: UTF-8 validated, depth-limited, no byte-order mark, numbers that
// overflow a double refused. Never throws on bad input.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace kestrune::json {

inline constexpr std::size_t kMaxDepth = 128;

struct ParseError {
  std::string message;  // e.g. "EOF while parsing a value", "trailing characters"
  Position position;    // where reading stopped
  // "{message} at line {line} column {column}"
  std::string text() const;
};

std::expected<Value, ParseError> parse(std::string_view text);

}  // namespace kestrune::json
