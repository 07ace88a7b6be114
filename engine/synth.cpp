/*
 * Builds a synthetic option market in two phases. plan_market walks the weekday calendar on the
 * calling thread, draws every overnight gap and intrabar move from one SynthRandom in a fixed
 * order, and records each bar's day, minute and spot plus each day's strike grid.
 * generate_synthetic_market then prices each bar's calls and puts independently and in parallel at
 * the flat implied volatility. synthetic_market_size predicts the counts from the configuration
 * alone, so a request can be refused before any planning.
 */
#include "engine/synth.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "engine/parallel_points.hpp"
#include "engine/pricing.hpp"
#include "engine/quote_lookup.hpp"

namespace kestrune {
namespace {

// Session bounds in minutes after midnight: 570 is 09:30 and 960 is 16:00.
constexpr int session_open = 570;
constexpr int session_close = 960;
constexpr double minutes_per_year = 525600;
// sqrt(17.5 / 8760): the hours from 16:00 to 09:30 in a 8760-hour year.
constexpr double overnight_share = 0.04469582637089473;

int bar_step(const SynthConfig& config) {
  // A bar_minutes of 0 would never advance the minute loop in plan_market, so it is read as
  // one-minute bars.
  return config.bar_minutes == 0 ? 1 : int{config.bar_minutes};
}

std::uint64_t bars_per_day(int step) {
  const int session = session_close - session_open;
  // Bars open at 09:30, then come every step, with the last clamped to 16:00: step 5 gives 78 + 1
  // = 79 bars, and step 7 gives ceil(390 / 7) + 1 = 57 with a short final bar.
  return static_cast<std::uint64_t>((session + step - 1) / step) + 1;
}

bool is_weekday(std::int64_t day) {
  // The double modulo keeps negative days in 0..6, and only 1 to 5 are kept: day 20000 gives 20004
  // % 7 = 5.
  const std::int64_t weekday = ((day + 4) % 7 + 7) % 7;
  return weekday >= 1 && weekday <= 5;
}

// Weekdays from the start date on; the calendar ends early rather than leave the day range.
std::vector<std::int32_t> trading_days(const SynthConfig& config) {
  std::vector<std::int32_t> days;
  for (std::int64_t day = config.start_date;
       days.size() < config.sessions && day <= std::numeric_limits<std::int32_t>::max(); ++day) {
    if (is_weekday(day)) days.push_back(static_cast<std::int32_t>(day));
  }
  return days;
}

std::span<const std::int32_t> expiries_of_day(std::span<const std::int32_t> days, std::size_t k,
                                              std::uint64_t expiries_ahead) {
  // Day k's expiries are day k itself and the following trading days, up to expiries_ahead, with
  // fewer near the calendar's end; k must be below days.size().
  const std::uint64_t left = days.size() - k;
  return days.subspan(k, static_cast<std::size_t>(std::min(expiries_ahead, left)));
}

std::vector<double> strike_grid(double spot, const SynthConfig& config) {
  const double step = config.strike_step;
  // Strikes centre on the step multiple nearest spot: spot 5012, step 25 and 20 each side give
  // centre 5000 and 41 strikes from 4500 to 5500.
  const double centre = std::round(spot / step) * step;
  const double lowest = centre - static_cast<double>(config.strikes_each_side) * step;
  const std::uint64_t last = config.strikes_each_side * 2;
  std::vector<double> strikes;
  for (std::uint64_t l = 0;; ++l) {
    const double strike = lowest + static_cast<double>(l) * step;
    // Non-positive strikes are skipped, so a low spot yields fewer than 2 × strikes_each_side + 1;
    // testing l == last after the push still lists the last strike.
    if (strike > 0) strikes.push_back(strike);
    if (l == last) break;
  }
  return strikes;
}

void append_quote(QuoteList& quotes, OptionType right, double price, double strike,
                  std::int32_t expiry, const SynthConfig& config) {
  // The half-spread is a share of price with a floor: price 10 at 0.04 gives 0.2, while price 1
  // gives 0.02, which is raised to 0.05. The bid never goes below zero.
  const double half = std::fmax(price * config.spread_pct * 0.5, config.min_half_spread);
  const double bid = std::fmax(price - half, 0.0);
  const double ask = price + half;
  quotes.push_back(OptionQuote{strike, bid, ask, expiry, right});
}

ChainSnapshot bar_snapshot(std::int32_t today, int minute, double spot,
                           std::span<const std::int32_t> expiries, std::span<const double> strikes,
                           const SynthConfig& config) {
  ChainSnapshot snapshot;
  snapshot.day = today;
  snapshot.minute = static_cast<std::uint16_t>(minute);
  snapshot.spot = spot;
  snapshot.rate = config.rate;
  snapshot.dividend_yield = config.dividend_yield;
  snapshot.quotes.reserve(2 * expiries.size() * strikes.size());
  for (std::int32_t expiry : expiries) {
    const double to_expiry = time_to_expiry(expiry, today, snapshot.minute);
    // An expiry already past this minute is priced as expiring now rather than with negative time.
    const double years = to_expiry < 0 ? 0.0 : to_expiry;
    const ExpiryTerms terms = expiry_terms(years, config.rate, config.dividend_yield);
    for (double strike : strikes) {
      const CallPutPrices prices = bs_call_put(spot, strike, terms, config.implied_vol);
      append_quote(snapshot.quotes, OptionType::call, prices.call, strike, expiry, config);
      append_quote(snapshot.quotes, OptionType::put, prices.put, strike, expiry, config);
    }
  }
  return snapshot;
}

// Where and at what spot one bar lies; the pricing of its quotes needs nothing else.
struct BarPlan {
  std::size_t day = 0;  // index into the calendar
  int minute = 0;
  double spot = 0;
};

struct MarketPlan {
  std::vector<std::int32_t> days;
  std::vector<std::vector<double>> strikes;  // per day, around its opening spot
  std::vector<BarPlan> bars;
};

// The calendar and the spot path, with every random draw in its order, on this thread.
MarketPlan plan_market(const SynthConfig& config) {
  MarketPlan plan;
  plan.days = trading_days(config);
  const int step = bar_step(config);
  // Per-bar volatility scales the annual figure by the square root of the bar's share of a year:
  // step 5 at 0.16 gives about 0.00049.
  const double sigma_bar = std::sqrt(step / minutes_per_year) * config.annual_vol;
  const double sigma_night = config.annual_vol * overnight_share;
  SynthRandom random{config.seed};
  double spot = config.start_spot;

  plan.strikes.resize(plan.days.size());
  plan.bars.reserve(plan.days.size() * bars_per_day(step));
  for (std::size_t k = 0; k < plan.days.size(); ++k) {
    if (k > 0) {
      const double z = random.normal();
      // Each move multiplies spot by exp(zσ − σ²/2), so its expected factor is 1; the first day
      // opens at start_spot with no overnight draw.
      spot = spot * std::exp(z * sigma_night - sigma_night * 0.5 * sigma_night);
    }
    // A day with no expiries keeps an empty grid; the grid is built around the day's opening spot,
    // after the overnight gap.
    if (!expiries_of_day(plan.days, k, config.expiries_ahead).empty()) {
      plan.strikes[k] = strike_grid(spot, config);
    }
    for (int minute = session_open;; minute = std::min(minute + step, session_close)) {
      // A bar records the spot before the next draw, and no draw follows the close bar, so each
      // day takes one draw per bar after the first, plus the overnight one.
      plan.bars.push_back({k, minute, spot});
      if (minute == session_close) break;
      const double z = random.normal();
      spot = spot * std::exp(z * sigma_bar - sigma_bar * 0.5 * sigma_bar);
    }
  }
  return plan;
}

}  // namespace

double SynthRandom::uniform() {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<double>(state >> 11) * 0x1p-53;
}

double SynthRandom::normal() {
  // u1 is floored at 1e-12 so log never sees 0, which caps a normal's size near 7.4.
  const double u1 = std::fmax(uniform(), 1e-12);
  const double u2 = uniform();
  return std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

std::vector<ChainSnapshot> generate_synthetic_market(const SynthConfig& config,
                                                     std::size_t max_workers) {
  const MarketPlan plan = plan_market(config);
  std::vector<ChainSnapshot> market(plan.bars.size());
  parallel_points(market.size(), max_workers, [&](std::uint64_t i) {
    const BarPlan& bar = plan.bars[i];
    market[i] = bar_snapshot(plan.days[bar.day], bar.minute, bar.spot,
                             expiries_of_day(plan.days, bar.day, config.expiries_ahead),
                             plan.strikes[bar.day], config);
    return true;
  });
  return market;
}

std::expected<SyntheticMarketSize, std::string> synthetic_market_size(const SynthConfig& config) {
  const auto too_large = [] {
    return std::unexpected(std::string("synthetic market exceeds 50000000 quotes or snapshots"));
  };
  const std::uint64_t limit = max_synthetic_market_size;
  const std::uint64_t sessions = config.sessions;
  const std::uint64_t bars = bars_per_day(bar_step(config));
  SyntheticMarketSize size;
  if (__builtin_mul_overflow(sessions, bars, &size.snapshots) || size.snapshots > limit) {
    return too_large();
  }
  // Each day lists min(ahead, days left) expiries: ahead on each of the first sessions - ahead
  // days, then ahead, ahead - 1, ..., 1. Bounded by the snapshot count checked above.
  const std::uint64_t ahead = std::min(config.expiries_ahead, sessions);
  // With 20 sessions and 3 ahead: 3 × 17 + 6 = 57 expiry-days. This counts the requested sessions,
  // even when the int32 bound cuts the calendar short.
  const std::uint64_t expiry_days = ahead * (sessions - ahead) + ahead * (ahead + 1) / 2;
  if (expiry_days == 0) return size;
  std::uint64_t strikes = 0;
  // Quotes are expiry-days × bars × (2 × each side + 1) strikes × 2 rights: the defaults give 57 ×
  // 79 × 41 × 2 = 369246.
  if (__builtin_mul_overflow(config.strikes_each_side, 2, &strikes) ||
      __builtin_add_overflow(strikes, 1, &strikes) ||
      __builtin_mul_overflow(expiry_days * bars, strikes, &size.quotes) ||
      __builtin_mul_overflow(size.quotes, 2, &size.quotes) || size.quotes > limit) {
    return too_large();
  }
  return size;
}

}  // namespace kestrune
