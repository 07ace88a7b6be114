/*
 * Checks that choose_by_delta picks the same quote as solve_every, a reference that solves the
 * delta of every candidate. The comparison runs on generated markets, on roughened copies of them
 * and on hand-made edge cases. Candidates are grouped by expiry and right, and each group is tried
 * against every entry of kTargets. A last test bounds the erf approximation on which the delta
 * screen relies.
 */
#include "engine/delta_choice.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/normal.hpp"
#include "engine/quote_deltas.hpp"
#include "engine/quote_lookup.hpp"
#include "engine/synth.hpp"

namespace kestrune {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The targets run from near zero to near one. The entry -0.16 checks that a target's sign is
// ignored, because distances compare absolute values.
constexpr double kTargets[] = {0.01, 0.05, 0.16, -0.16, 0.3, 0.5, 0.7, 0.9, 0.99};

// The choice as defined: every candidate solved, the first strictly nearest kept.
const OptionQuote* solve_every(std::span<const OptionQuote* const> candidates,
                               const ChainSnapshot& snapshot, double years, double target) {
  const OptionQuote* chosen = nullptr;
  double chosen_distance = 0;
  for (const OptionQuote* quote : candidates) {
    const std::optional<double> delta = quote_delta(*quote, snapshot, years);
    // A candidate whose delta cannot be solved is skipped, so if none solve the result stays
    // nullptr.
    if (!delta) continue;
    const double distance = std::fabs(std::fabs(*delta) - std::fabs(target));
    // With a NaN target every distance is NaN and the strict comparison always fails, so the first
    // candidate whose delta solves is returned.
    if (chosen == nullptr || distance < chosen_distance) {
      chosen = quote;
      chosen_distance = distance;
    }
  }
  return chosen;
}

// Returns pointers into snapshot.quotes in list order. They stay valid only while the snapshot is
// unchanged, and the order decides which of two equally near quotes the reference keeps.
std::vector<const OptionQuote*> candidates_of(const ChainSnapshot& snapshot, std::int32_t expiry,
                                              OptionType right) {
  std::vector<const OptionQuote*> candidates;
  for (const OptionQuote& quote : snapshot.quotes) {
    if (quote.expiry == expiry && quote.right == right) candidates.push_back(&quote);
  }
  return candidates;
}

// Builds the failure message that names the bar, expiry, right and target of a mismatch.
std::string where(const ChainSnapshot& snapshot, std::int32_t expiry, OptionType right,
                  double target) {
  return "day " + std::to_string(snapshot.day) + " minute " + std::to_string(snapshot.minute) +
         " expiry " + std::to_string(expiry) + (right == OptionType::call ? " call" : " put") +
         " target " + std::to_string(target);
}

// Every expiry still open at every bar, both rights, every target; the number of groups
// compared, so that a market with nothing to compare does not pass unnoticed.
int expect_same_choices(const std::vector<ChainSnapshot>& market) {
  int groups = 0;
  for (const ChainSnapshot& snapshot : market) {
    std::set<std::int32_t> expiries;
    for (const OptionQuote& quote : snapshot.quotes) expiries.insert(quote.expiry);
    for (const std::int32_t expiry : expiries) {
      const double years = time_to_expiry(expiry, snapshot.day, snapshot.minute);
      // Expired expiries and a NaN time both fail years > 0, so they are not compared.
      if (!(years > 0)) continue;
      for (const OptionType right : {OptionType::call, OptionType::put}) {
        const std::vector<const OptionQuote*> candidates = candidates_of(snapshot, expiry, right);
        if (candidates.empty()) continue;
        for (const double target : kTargets) {
          // Each target counts as one group, so one expiry and right adds nine groups.
          ++groups;
          EXPECT_EQ(choose_by_delta(candidates, snapshot, years, target),
                    solve_every(candidates, snapshot, years, target))
              << where(snapshot, expiry, right, target);
        }
      }
    }
  }
  return groups;
}

SynthConfig small_market() {
  SynthConfig config;
  config.sessions = 3;
  config.bar_minutes = 45;
  config.strikes_each_side = 40;
  return config;
}

// Noisy volatilities across strikes, wide and crossed spreads, quotes with no volatility (a
// zero mid, a mid above the spot), copies of quotes (equal distances) and shuffled lists.
std::vector<ChainSnapshot> roughened(std::vector<ChainSnapshot> market) {
  // The fixed seed makes the roughened market the same on every run.
  std::mt19937_64 random(11);
  std::normal_distribution<double> noise(0, 0.3);
  std::uniform_int_distribution<int> pick(0, 19);
  for (ChainSnapshot& snapshot : market) {
    QuoteList quotes;
    for (OptionQuote quote : snapshot.quotes) {
      // The mid is scaled by a lognormal factor exp(N(0, 0.3)), so implied volatility no longer
      // varies smoothly across strikes. The half spread is a random fraction of that mid.
      const double mid = (quote.bid + quote.ask) * 0.5 * std::exp(noise(random));
      const double half = mid * std::fabs(noise(random));
      // The bid is clamped at zero, so a half spread larger than the mid leaves a wide, one-sided
      // quote.
      quote.bid = std::max(mid - half, 0.0);
      quote.ask = mid + half;
      // pick draws 0 to 19, so each special case hits about one quote in twenty. Case 0 zeroes the
      // mid, 1 puts it at twice the spot, 2 crosses bid and ask, and 3 pushes an extra copy of the
      // quote.
      switch (pick(random)) {
        case 0:
          quote.bid = quote.ask = 0;
          break;
        case 1:
          quote.bid = quote.ask = snapshot.spot * 2;
          break;
        case 2:
          std::swap(quote.bid, quote.ask);
          break;
        case 3:
          quotes.push_back(quote);
          break;
        default:
          break;
      }
      quotes.push_back(quote);
    }
    // Shuffling breaks strike order, so ties and scanning no longer follow the generated order.
    std::shuffle(quotes.begin(), quotes.end(), random);
    snapshot.quotes = std::move(quotes);
  }
  return market;
}

TEST(DeltaChoiceTest, SameChoiceAsSolvingEveryCandidateOnGeneratedMarkets) {
  // Three markets: the default, one with a negative rate, a dividend yield and high volatility,
  // and a calm one with low volatility and more expiries listed.
  SynthConfig carried = small_market();
  carried.rate = -0.01;
  carried.dividend_yield = 0.03;
  carried.implied_vol = 0.6;
  carried.start_spot = 100;
  carried.strike_step = 1;
  SynthConfig calm = small_market();
  calm.implied_vol = 0.05;
  calm.expiries_ahead = 8;
  for (const SynthConfig& config : {small_market(), carried, calm}) {
    const std::vector<ChainSnapshot> market = generate_synthetic_market(config);
    // Each market, raw or roughened, must yield more than 1000 compared groups.
    EXPECT_GT(expect_same_choices(market), 1000);
    EXPECT_GT(expect_same_choices(roughened(market)), 1000);
  }
}

struct EdgeCase {
  const char* name;
  double spot;
  std::uint16_t minute;
  std::int32_t days_ahead;
  double strike_shift;  // added to every strike
  double target;
};

TEST(DeltaChoiceTest, SameChoiceAsSolvingEveryCandidateAtTheEdges) {
  const EdgeCase cases[] = {
      {"a minute before the close", 5000, 959, 0, 0, 0.16},
      {"a year out", 5000, 570, 365, 0, 0.16},
      {"spot not a number", kNaN, 570, 0, 0, 0.16},
      {"spot zero", 0, 570, 0, 0, 0.16},
      {"strikes down to zero and below", 5000, 570, 0, -4900, 0.16},
      {"target not a number", 5000, 570, 0, 0, kNaN},
      {"target zero", 5000, 570, 0, 0, 0},
      {"target above one", 5000, 570, 0, 0, 1.5},
  };
  // Every edge case starts from the first bar of a small generated market.
  const ChainSnapshot base = generate_synthetic_market(small_market()).front();
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ChainSnapshot snapshot = base;
    snapshot.minute = c.minute;
    // All quotes move to one expiry, so each right forms a single candidate group.
    const std::int32_t expiry = snapshot.day + c.days_ahead;
    for (OptionQuote& quote : snapshot.quotes) {
      quote.expiry = expiry;
      quote.strike += c.strike_shift;
    }
    snapshot.spot = c.spot;
    // years may be tiny or not positive here, and unlike expect_same_choices there is no years > 0
    // filter, so the two choices must match even then.
    const double years = time_to_expiry(expiry, snapshot.day, snapshot.minute);
    for (const OptionType right : {OptionType::call, OptionType::put}) {
      const std::vector<const OptionQuote*> candidates = candidates_of(snapshot, expiry, right);
      EXPECT_EQ(choose_by_delta(candidates, snapshot, years, c.target),
                solve_every(candidates, snapshot, years, c.target));
    }
  }
}

// The screen's proof rests on the erf approximation's published error bound.
TEST(DeltaChoiceTest, ErfApproximationWithinItsBound) {
  // Scans [-8, 8] in steps of 1e-4, about 160001 points, and keeps the largest absolute gap from
  // std::erf.
  double worst = 0;
  for (double x = -8; x <= 8; x += 1e-4)
    worst = std::max(worst, std::fabs(erf_approx(x) - std::erf(x)));
  EXPECT_LE(worst, 1.5e-7);
}

}  // namespace
}  // namespace kestrune
