#pragma once
// The one writer of error objects: {"error": kind} or {"detail": …, "error": kind}, members
// in ascending byte order of their names. Every error value the page receives is built here.

#include <optional>
#include <string_view>

#include "json/value.hpp"

namespace kestrune {

json::Value error_object(std::string_view kind, std::optional<json::Value> detail = std::nullopt);

// An object of the given members, sorted by name; for the named members of a lower error.
json::Value sorted_object(json::Object members);

}  // namespace kestrune
