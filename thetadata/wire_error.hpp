#pragma once
// Why a Terminal page did not read, kept as its parts until its text is needed: a record read
// inside an untagged alternative may fail and be dropped for every record of a page, so a
// failure must cost nothing until it is the page's answer. The parts view the parser's
// document: make the text before the parser reads another page.

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "thetadata/terminal_error.hpp"

namespace kestrune {

struct WireError {
  enum class Frame : std::uint8_t {
    invalid_type,         // `found` is not what `expected` names
    invalid_value,        // `found` has the right kind but not a value `expected` allows
    invalid_length,       // an array form of record `expected` ended after `length` members
    missing_field,        // `expected` is the member's name
    duplicate_field,      // `expected` is the member's name
    trailing_characters,  // an array form longer than its record
    untagged,             // no alternative of the untagged enum `expected` read
    syntax,               // the parser refused the text
  };
  Frame frame = Frame::syntax;
  std::string_view expected;
  simdjson::dom::element found;
  std::size_t length = 0;
  std::size_t members = 0;  // invalid_length: the record's member count
  simdjson::error_code code = simdjson::SUCCESS;
};

inline WireError wire_error(WireError::Frame frame, std::string_view expected = {}) {
  WireError error;
  error.frame = frame;
  error.expected = expected;
  return error;
}

template <class T>
using Wire = std::expected<T, WireError>;

// The failure text: "invalid type: string \"x\", expected struct Tick", "missing field `bid`",
// "data did not match any variant of untagged enum Body", or the parser's own message.
std::string wire_error_text(const WireError& error);

inline TerminalError wire_failure(const WireError& error) {
  return TerminalError::parse(wire_error_text(error));
}

}  // namespace kestrune
