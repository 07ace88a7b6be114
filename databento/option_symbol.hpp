#pragma once
// The OSI symbols of the service's option definitions: "SPXW  240119C04750000" is the root
// padded with spaces, the expiry as YYMMDD, C or P, and the strike in thousandths.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/chain.hpp"

namespace kestrune {

struct OptionSymbol {
  std::string_view root;  // a view into the parsed text; may be empty
  std::int32_t expiry = 0;
  OptionType right = OptionType::call;
  double strike = 0;
  friend bool operator==(const OptionSymbol&, const OptionSymbol&) = default;
};

// None for a text under 16 bytes once trimmed, any byte above ASCII, or a malformed tail. The
// day of the month is not checked against the month: a 31st of a short month runs on.
std::optional<OptionSymbol> parse_option_symbol(std::string_view symbol);

}  // namespace kestrune
