#pragma once
// Strategies and file texts for the library tests.

#include <string>
#include <string_view>
#include <vector>

#include "engine/default_strategy.hpp"
#include "engine/strategy_json.hpp"
#include "engine/tests/strategy_print.hpp"

namespace kestrune::testing {

inline StrategySpec named(std::string name) {
  StrategySpec spec = default_strategy_spec();
  spec.name = std::move(name);
  return spec;
}

inline std::string compact_json(const StrategySpec& spec) {
  std::string text;
  strategy_spec_json(spec, text);
  return text;
}

// The compact form with `member` (a `"key":value` text) put first in the object.
inline std::string with_member_first(const StrategySpec& spec, std::string_view member) {
  std::string text = compact_json(spec);
  text.insert(1, std::string(member) + ",");
  return text;
}

inline std::vector<std::string> names_of(const std::vector<StrategySpec>& list) {
  std::vector<std::string> names;
  for (const StrategySpec& spec : list) names.push_back(spec.name);
  return names;
}

}  // namespace kestrune::testing
