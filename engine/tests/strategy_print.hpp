#pragma once
// Test failures show a strategy as its JSON text rather than as raw bytes.

#include <ostream>
#include <string>

#include "engine/strategy_json.hpp"

namespace kestrune {

inline void PrintTo(const StrategySpec& spec, std::ostream* os) {
  std::string text;
  strategy_spec_json(spec, text);
  *os << text;
}

}  // namespace kestrune
