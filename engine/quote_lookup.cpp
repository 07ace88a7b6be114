/*
 * Finds a contract's quote in a snapshot, first trying the remembered index and then scanning from
 * the start. Also converts a day and minute into years left until 16:00 of the expiry day.
 */
#include "engine/quote_lookup.hpp"

#include <cmath>

namespace kestrune {
namespace {

bool matches(const OptionQuote& quote, std::int32_t expiry, OptionType option_type, double strike) {
  return quote.expiry == expiry && quote.right == option_type &&
         std::fabs(quote.strike - strike) < 1e-6;
}

}  // namespace

std::optional<OptionQuote> quote_lookup(std::int32_t expiry, OptionType option_type, double strike,
                                        std::size_t& hint, const ChainSnapshot& snapshot) {
  const auto& quotes = snapshot.quotes;
  // A hit at the hint returns at once and leaves the hint unchanged.
  if (hint < quotes.size() && matches(quotes[hint], expiry, option_type, strike)) {
    return quotes[hint];
  }
  for (std::size_t i = 0; i < quotes.size(); ++i) {
    if (matches(quotes[i], expiry, option_type, strike)) {
      hint = i;
      return quotes[i];
    }
  }
  return std::nullopt;
}

double time_to_expiry(std::int32_t expiry, std::int32_t day, std::uint16_t minute) {
  // For example, an expiry one day after `day` at minute 570 gives 1440 + 960 - 570 = 1830
  // minutes, about 0.00348 years.
  const std::int64_t minutes =
      (std::int64_t{expiry} - std::int64_t{day}) * 1440 + 960 - std::int64_t{minute};
  return static_cast<double>(minutes) / 1440.0 / 365.0;
}

}  // namespace kestrune
