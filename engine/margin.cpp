/*
 * Computes the margin a position carries. For each right, the short contracts that longs of the
 * same right leave uncovered are charged a per-unit requirement, nearest the money first. The
 * larger side's requirement plus the other side's premium is then compared with the worst loss at
 * settlement over the legs' strikes. A position with no uncovered short carries only that worst
 * loss, with a settlement of zero also tested.
 */
#include "engine/margin.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/pricing.hpp"

namespace kestrune {
namespace {

// Strikes nearest the money come first: puts from the highest strike down, calls from the lowest
// up. NaN strikes sort as one value beyond every other, keeping the order strict and weak.
bool nearer_the_money(OptionType right, double a, double b) {
  // A NaN sorts after every number, and two NaNs are equivalent.
  if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
  return right == OptionType::put ? a > b : a < b;
}

double per_unit_requirement(MarginModel model, OptionType right, double strike, double spot,
                            double entry_price) {
  // base is the strike for a put and the spot for a call; out_of_the_money is positive when the
  // option is out of the money.
  const double base = right == OptionType::put ? strike : spot;
  const double out_of_the_money = right == OptionType::put ? spot - strike : strike - spot;
  switch (model) {
    case MarginModel::index:
      // Index put with strike 95, spot 100 and price 2: max(15 - 5, 9.5) + 2 = 12 per unit.
      return std::fmax(0.15 * spot - std::fmax(out_of_the_money, 0.0), 0.10 * base) + entry_price;
    case MarginModel::equity:
      return std::fmax(0.20 * spot - std::fmax(out_of_the_money, 0.0), 0.10 * base) + entry_price;
    case MarginModel::cash:
      // Cash: the strike, or the spot for a call, less the premium received, floored at zero.
      return std::fmax(base - entry_price, 0.0);
  }
  return 0;
}

}  // namespace

SideRequirement side_requirement(std::span<const PositionLeg> legs, OptionType right, double spot,
                                 double contract_multiplier, MarginModel model) {
  // 64-bit sums: quantities near the 32-bit limit on several legs must not wrap.
  std::uint64_t shorts = 0;
  std::uint64_t longs = 0;
  std::vector<const PositionLeg*> short_legs;
  for (const PositionLeg& leg : legs) {
    if (leg.option_type != right) continue;
    if (leg.side == Side::short_) {
      shorts += leg.quantity;
      short_legs.push_back(&leg);
    } else {
      longs += leg.quantity;
    }
  }
  if (short_legs.empty()) return {};
  // Longs of the right cover shorts one for one whatever their strikes; 3 shorts and 1 long leave
  // 2 contracts uncovered.
  std::uint64_t uncovered = longs < shorts ? shorts - longs : 0;
  std::stable_sort(short_legs.begin(), short_legs.end(),
                   [right](const PositionLeg* a, const PositionLeg* b) {
                     return nearer_the_money(right, a->strike, b->strike);
                   });
  SideRequirement answer;
  // With puts 100 ×2 and 90 ×1 and 2 contracts uncovered, only the 100 strike is charged.
  for (const PositionLeg* leg : short_legs) {
    if (uncovered == 0) break;
    const std::uint64_t n = std::min<std::uint64_t>(leg->quantity, uncovered);
    uncovered -= n;
    const double units = static_cast<double>(n) * contract_multiplier;
    answer.premium += units * leg->entry_price;
    answer.requirement +=
        units * per_unit_requirement(model, right, leg->strike, spot, leg->entry_price);
  }
  return answer;
}

double worst_settlement_loss(std::span<const PositionLeg> legs, double entry_value,
                             double contract_multiplier, std::span<const double> settlements) {
  double worst = 0;
  for (const double settlement : settlements) {
    double payoff = 0;
    for (const PositionLeg& leg : legs) {
      // side_sign weights each leg's intrinsic value at the settlement, so payoff is the legs'
      // total value there.
      payoff += side_sign(leg.side) * leg.quantity * contract_multiplier *
                intrinsic_value(leg.option_type, settlement, leg.strike);
    }
    // fmax passes over a loss that is not a number.
    worst = std::fmax(worst, entry_value - payoff);
  }
  return worst;
}

double position_margin(std::span<const PositionLeg> legs, double entry_value, double spot,
                       double contract_multiplier, MarginModel model) {
  const SideRequirement calls =
      side_requirement(legs, OptionType::call, spot, contract_multiplier, model);
  const SideRequirement puts =
      side_requirement(legs, OptionType::put, spot, contract_multiplier, model);
  std::vector<double> settlements;
  settlements.reserve(legs.size() + 1);
  // Each leg's strike is tested as a settlement price.
  for (const PositionLeg& leg : legs) settlements.push_back(leg.strike);
  // With no uncovered short, a settlement of 0 is added to the tests, and the worst loss alone is
  // the margin.
  if (calls.requirement == 0 && puts.requirement == 0) {
    settlements.push_back(0.0);
    return worst_settlement_loss(legs, entry_value, contract_multiplier, settlements);
  }
  // Only the side with the larger requirement is charged, plus the premium of the other side's
  // uncovered shorts; a tie charges the calls.
  const double base = puts.requirement > calls.requirement ? puts.requirement + calls.premium
                                                           : calls.requirement + puts.premium;
  return std::fmax(base,
                   worst_settlement_loss(legs, entry_value, contract_multiplier, settlements));
}

}  // namespace kestrune
