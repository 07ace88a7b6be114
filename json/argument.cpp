/*
 * Builds the two refusal texts used for a missing or unreadable command argument, and finds an
 * argument by name in a parsed object.
 */
#include "json/argument.hpp"

namespace kestrune::json {

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += reason;
  return text;
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text += command;
  text += " missing required key ";
  text += key;
  return text;
}

const Value* find_argument(const Value& arguments, std::string_view key) {
  // A value that is not an object has no members, so every key is missing.
  if (arguments.kind() != Kind::object) return nullptr;
  const Value* found = nullptr;
  // The loop never stops at a match, so when a name is given twice the later member is the one
  // returned.
  for (const Member& member : arguments.as_object()) {
    if (member.name == key) found = &member.value;
  }
  return found;
}

}  // namespace kestrune::json
