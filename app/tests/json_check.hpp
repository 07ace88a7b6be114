#pragma once
// Small helpers for tests that compare JSON answers as parsed values.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/parse.hpp"
#include "json/value.hpp"

namespace kestrune::testing {

inline json::Value parsed(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : json::Value();
}

// Every object, at every level, has its members in ascending byte order of their names.
inline bool members_sorted(const json::Value& value) {
  if (value.kind() == json::Kind::array) {
    for (const json::Value& element : value.as_array()) {
      if (!members_sorted(element)) return false;
    }
  }
  if (value.kind() != json::Kind::object) return true;
  const json::Object& members = value.as_object();
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i > 0 && !(members[i - 1].name < members[i].name)) return false;
    if (!members_sorted(members[i].value)) return false;
  }
  return true;
}

}  // namespace kestrune::testing
