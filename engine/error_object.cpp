/*
 * Builds JSON error objects with members in ascending name order, and sorts any member list by
 * name.
 */
#include "engine/error_object.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace kestrune {

json::Value error_object(std::string_view kind, std::optional<json::Value> detail) {
  json::Object members;
  // Added before "error" because "detail" sorts first, so no sort is needed.
  if (detail) members.push_back({"detail", std::move(*detail)});
  members.push_back({"error", json::Value(std::string(kind))});
  return json::Value(std::move(members));
}

json::Value sorted_object(json::Object members) {
  std::ranges::stable_sort(members, {}, &json::Member::name);
  return json::Value(std::move(members));
}

}  // namespace kestrune
