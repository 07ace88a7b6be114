#pragma once
// An open position of a back-test and its value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/chain.hpp"

namespace kestrune {

struct PositionLeg {
  double strike = 0;
  double entry_price = 0;
  std::uint32_t quantity = 0;
  std::int32_t expiry = 0;
  OptionType option_type = OptionType::call;
  Side side = Side::long_;
  friend bool operator==(const PositionLeg&, const PositionLeg&) = default;
};

// The position's value at the last bar it was marked and stayed open.
struct LastMark {
  std::vector<double> prices;
  std::int32_t day = 0;
  std::uint16_t minute = 0;
  double value = 0;
  friend bool operator==(const LastMark&, const LastMark&) = default;
};

struct OpenPosition {
  std::vector<PositionLeg> legs;
  // Per leg, the index in a snapshot's quotes where its quote was last found.
  std::vector<std::size_t> quote_hints;
  std::optional<LastMark> last_mark;
  std::int32_t entry_day = 0;
  std::uint16_t entry_minute = 0;
  double entry_value = 0;
  double entry_commissions = 0;
  double margin = 0;
  friend bool operator==(const OpenPosition&, const OpenPosition&) = default;
};

// +1 for a long leg, -1 for a short one.
double side_sign(Side side);

// Sum over the legs of sign x quantity x multiplier x price, over the shorter of the two lists.
// A net credit is negative.
double legs_value(std::span<const PositionLeg> legs, std::span<const double> prices,
                  double contract_multiplier);

}  // namespace kestrune
