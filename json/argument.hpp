#pragma once
// Taking one argument of a command call. A refusal is the bridge's plain text, never a command
// error: "invalid args `KEY` for command `CMD`: REASON".

#include <expected>
#include <string>
#include <string_view>

#include "json/read.hpp"
#include "json/value.hpp"

namespace kestrune::json {

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason);
// "command CMD missing required key KEY"
std::string missing_key_text(std::string_view command, std::string_view key);

// The member `key` of the call's arguments, or null when the arguments are not an object or
// lack it. A name given twice counts with its last value, as the reader's argument mode does.
const Value* find_argument(const Value& arguments, std::string_view key);

// Reads the member `key` of the call's arguments with `reader` in argument mode.
template <class R>
std::expected<read_type<R>, std::string> read_argument(const Value& arguments,
                                                       std::string_view command,
                                                       std::string_view key, const R& reader) {
  const Value* argument = find_argument(arguments, key);
  if (!argument)
    return std::unexpected(invalid_args_text(key, command, missing_key_text(command, key)));
  auto read = reader(*argument, Mode::argument);
  if (!read) return std::unexpected(invalid_args_text(key, command, read.error().message));
  return std::move(*read);
}

}  // namespace kestrune::json
