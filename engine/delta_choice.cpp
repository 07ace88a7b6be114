#include "engine/delta_choice.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

#include "engine/fill.hpp"
#include "engine/normal.hpp"
#include "engine/pricing.hpp"

// Why a screened candidate cannot win. Let C be the price with the exact normal distribution,
// increasing in sigma, and P any price computed with normal_cdf: erf_approx is within 1.5e-7 of
// erf, so |P - C| <= E = kNormalError (S Dq + K Dr) at every sigma. Every way implied_vol stops
// leaves its answer s with |P(s) - price| <= B = 2E + 2e-8 V (V the largest vega): within 1e-8
// in price, within 1e-8 in sigma of a point within 1e-8 V in price, or between bisection bounds
// 1e-8 apart priced on either side. So P(p) > price + B + 2E proves s < p, and
// P(p) < price - B - 2E proves s > p. Over a proven sigma interval d1 = x/2 + A/x
// (x = sigma sqrt T, A = log(S/K) + (r - q) T) is largest at an end and smallest at an end or
// at sqrt(2A), and the delta normal_cdf gives there is within 3e-7 Dq of its value at any d1 on
// the right side. A candidate whose delta interval lies wholly farther from the target than a
// solved candidate's distance is passed over unsolved.

namespace kestrune {
namespace {

constexpr double kNormalError = 1e-7;
constexpr double kDeltaError = 3e-7;
constexpr double kMaxDensity = 0.4;  // the normal density's peak, rounded up
constexpr double kRoundingSlack = 1e-11;
// Probes sit this far inside the sigma where d1 meets a threshold, so rounding keeps them there.
constexpr double kProbeInset = 1e-6;
// normal_cdf is 0 or 1 to every bit beyond this.
constexpr double kD1Limit = 40;
constexpr int kThresholdSteps = 60;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

struct Group {
  OptionType right;
  double spot;
  double years;
  double sqrt_t;
  double carry;
  double dr;
  double dq;
  double rate;
  double dividend_yield;
  double target;  // |target|
  double delta_slack;
};

struct Candidate {
  const OptionQuote* quote = nullptr;
  double mid = 0;
  double log_moneyness = 0;
  double drift = 0;  // A above
  double price_slack = 0;
  double d1_guess = 0;
  double guess_distance = 0;
  bool solved = false;
  bool has_sigma = false;
  double sigma = 0;
  double distance = 0;
};

double d1_at(const Group& g, const Candidate& c, double sigma) {
  return ((0.5 * sigma * sigma + g.carry) * g.years + c.log_moneyness) / (sigma * g.sqrt_t);
}

double price_at(const Group& g, const Candidate& c, double sigma) {
  const double d1 = d1_at(g, c, sigma);
  const double d2 = d1 - sigma * g.sqrt_t;
  const double strike = c.quote->strike;
  if (g.right == OptionType::call) {
    return g.spot * g.dq * normal_cdf(d1) - strike * g.dr * normal_cdf(d2);
  }
  return strike * g.dr * normal_cdf(-d2) - g.spot * g.dq * normal_cdf(-d1);
}

double abs_delta_at(const Group& g, double d1) {
  const double n = normal_cdf(d1);
  return g.right == OptionType::call ? g.dq * n : g.dq * (1.0 - n);
}

// Exactly what choosing by delta computes for the candidate.
void solve(const Group& g, Candidate& c) {
  c.solved = true;
  const std::optional<double> sigma =
      implied_vol(g.right, c.mid, g.spot, c.quote->strike, g.years, g.rate, g.dividend_yield);
  if (!sigma) return;
  c.has_sigma = true;
  c.sigma = *sigma;
  const double delta =
      option_greeks(g.right, g.spot, c.quote->strike, g.years, *sigma, g.rate, g.dividend_yield)
          .delta;
  c.distance = std::fabs(std::fabs(delta) - g.target);
}

// The bounds only hold for finite, positive inputs; anything else is solved candidate by
// candidate.
bool screenable(const Group& g) {
  return std::isfinite(g.spot) && g.spot > 0 && std::isfinite(g.years) && g.years > 0 &&
         std::isfinite(g.carry) && std::isfinite(g.dr) && g.dr > 0 && std::isfinite(g.dq) &&
         g.dq > 0 && std::isfinite(g.target);
}

bool screenable(const Candidate& c) {
  return std::isfinite(c.quote->strike) && c.quote->strike > 0 && std::isfinite(c.mid) &&
         std::isfinite(c.drift);
}

double price_slack(const Group& g, double strike) {
  const double normal_error = kNormalError * (g.spot * g.dq + strike * g.dr);
  const double max_vega = g.spot * g.dq * kMaxDensity * g.sqrt_t;
  return 4 * normal_error + 3 * kImpliedVolTolerance * max_vega + kRoundingSlack;
}

// Candidates whose d1 is at most `low` or at least `high` lie farther than `best` from the
// target, found to within the slack the proof checks again.
struct Thresholds {
  double low = -kInfinity;
  double high = kInfinity;
};

bool too_far_below(const Group& g, double d1, double best) {
  const double delta = abs_delta_at(g, d1);
  return g.right == OptionType::call ? delta + g.delta_slack < g.target - best
                                     : delta - g.delta_slack > g.target + best;
}

bool too_far_above(const Group& g, double d1, double best) {
  const double delta = abs_delta_at(g, d1);
  return g.right == OptionType::call ? delta - g.delta_slack > g.target + best
                                     : delta + g.delta_slack < g.target - best;
}

Thresholds thresholds_for(const Group& g, double best) {
  Thresholds t;
  if (too_far_below(g, -kD1Limit, best)) {
    double in = -kD1Limit;
    double out = kD1Limit;
    for (int step = 0; step < kThresholdSteps; ++step) {
      const double mid = (in + out) * 0.5;
      (too_far_below(g, mid, best) ? in : out) = mid;
    }
    t.low = in;
  }
  if (too_far_above(g, kD1Limit, best)) {
    double in = kD1Limit;
    double out = -kD1Limit;
    for (int step = 0; step < kThresholdSteps; ++step) {
      const double mid = (in + out) * 0.5;
      (too_far_above(g, mid, best) ? in : out) = mid;
    }
    t.high = in;
  }
  return t;
}

// Whether the candidate's volatility is proven above `sigma` (or below it).
bool proven_above(const Group& g, const Candidate& c, double sigma) {
  return price_at(g, c, sigma) < c.mid - c.price_slack;
}

bool proven_below(const Group& g, const Candidate& c, double sigma) {
  return price_at(g, c, sigma) > c.mid + c.price_slack;
}

// Whether a candidate whose volatility lies in [lower, upper] is farther than `best` from the
// target.
bool interval_loses(const Group& g, const Candidate& c, double lower, double upper, double best) {
  const double d1_lower = d1_at(g, c, lower);
  const double d1_upper = d1_at(g, c, upper);
  const double d1_max = std::fmax(d1_lower, d1_upper);
  double d1_min = std::fmin(d1_lower, d1_upper);
  // d1 dips below both ends when its lowest point, at x = sqrt(2A), lies inside; A is known to
  // within the rounding of its sum, and a doubtful dip is counted.
  const double drift_error =
      4 * kEpsilon * (std::fabs(c.log_moneyness) + std::fabs(g.carry * g.years));
  const double dip_from = std::sqrt(2 * std::fmax(c.drift - drift_error, 0.0)) / g.sqrt_t;
  const double dip_to = std::sqrt(2 * std::fmax(c.drift + drift_error, 0.0)) / g.sqrt_t;
  if (dip_to >= lower * (1 - kProbeInset) && dip_from <= upper * (1 + kProbeInset)) {
    d1_min = std::fmin(d1_min, std::sqrt(2 * std::fmax(c.drift - drift_error, 0.0)));
  }
  const double at_max = abs_delta_at(g, d1_max);
  const double at_min = abs_delta_at(g, d1_min);
  const double lowest = std::fmin(at_max, at_min) - g.delta_slack;
  const double highest = std::fmax(at_max, at_min) + g.delta_slack;
  return highest < g.target - best || lowest > g.target + best;
}

// Proves d1 <= t: the volatility lies between the two roots of x^2 - 2 t x + 2A = 0.
bool loses_below(const Group& g, const Candidate& c, double t, double best) {
  const double disc = t * t - 2 * c.drift;
  if (!(disc >= 0)) return false;
  const double root = std::sqrt(disc);
  const double from = (t - root) / g.sqrt_t;
  const double to = (t + root) / g.sqrt_t;
  if (to <= kImpliedVolMin || from >= kImpliedVolMax) return false;
  double lower = kImpliedVolMin;
  double upper = kImpliedVolMax;
  if (from > kImpliedVolMin) {
    lower = from * (1 + kProbeInset);
    if (!proven_above(g, c, lower)) return false;
  }
  if (to < kImpliedVolMax) {
    upper = to * (1 - kProbeInset);
    if (!proven_below(g, c, upper)) return false;
  }
  return lower < upper && interval_loses(g, c, lower, upper, best);
}

// Proves d1 >= t: the volatility lies below the smaller root or above the larger, on the side
// of d1's lowest point the reference volatility is on.
bool loses_above(const Group& g, const Candidate& c, double t, double best, double sigma_ref) {
  const double disc = t * t - 2 * c.drift;
  if (!(disc >= 0)) return interval_loses(g, c, kImpliedVolMin, kImpliedVolMax, best);
  const double root = std::sqrt(disc);
  const double below = (t - root) / g.sqrt_t;
  const double above = (t + root) / g.sqrt_t;
  if (below > 0 && sigma_ref * g.sqrt_t <= std::sqrt(std::fmax(2 * c.drift, 0.0))) {
    if (below <= kImpliedVolMin) return false;
    double upper = kImpliedVolMax;
    if (below < kImpliedVolMax) {
      upper = below * (1 - kProbeInset);
      if (!proven_below(g, c, upper)) return false;
    }
    return interval_loses(g, c, kImpliedVolMin, upper, best);
  }
  if (above >= kImpliedVolMax) return false;
  double lower = kImpliedVolMin;
  if (above > kImpliedVolMin) {
    lower = above * (1 + kProbeInset);
    if (!proven_above(g, c, lower)) return false;
  }
  return interval_loses(g, c, lower, kImpliedVolMax, best);
}

bool screened_out(const Group& g, const Candidate& c, const Thresholds& t, double best,
                  double sigma_ref) {
  if (c.d1_guess <= t.low) return loses_below(g, c, t.low, best);
  if (c.d1_guess >= t.high) return loses_above(g, c, t.high, best, sigma_ref);
  return false;
}

// The candidate nearest the money sets the volatility guesses start from; the likeliest winner
// is solved next, so the bound is tight before the others are screened.
void solve_contenders(const Group& g, std::vector<Candidate>& candidates) {
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    if (std::fabs(candidates[i].quote->strike - g.spot) <
        std::fabs(candidates[nearest].quote->strike - g.spot)) {
      nearest = i;
    }
  }
  solve(g, candidates[nearest]);
  // Newton's starting point stands in when the nearest has no volatility.
  const double sigma_ref = candidates[nearest].has_sigma ? candidates[nearest].sigma : 0.5;
  double best = candidates[nearest].has_sigma ? candidates[nearest].distance : kInfinity;

  for (Candidate& c : candidates) {
    c.d1_guess = d1_at(g, c, sigma_ref);
    c.guess_distance = std::fabs(abs_delta_at(g, c.d1_guess) - g.target);
  }
  std::vector<std::size_t> order(candidates.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
    return candidates[a].guess_distance < candidates[b].guess_distance;
  });

  std::size_t next = 0;
  while (next < order.size()) {
    Candidate& c = candidates[order[next++]];
    if (!c.solved) solve(g, c);
    if (c.has_sigma) best = std::fmin(best, c.distance);
    if (best < kInfinity) break;
  }
  const Thresholds thresholds = thresholds_for(g, best);
  for (; next < order.size(); ++next) {
    Candidate& c = candidates[order[next]];
    if (c.solved || screened_out(g, c, thresholds, best, sigma_ref)) continue;
    solve(g, c);
    if (c.has_sigma) best = std::fmin(best, c.distance);
  }
}

}  // namespace

const OptionQuote* choose_by_delta(std::span<const OptionQuote* const> candidates,
                                   const ChainSnapshot& snapshot, double years_to_expiry,
                                   double target) {
  if (candidates.empty()) return nullptr;
  const ExpiryTerms terms = expiry_terms(years_to_expiry, snapshot.rate, snapshot.dividend_yield);
  Group g{candidates.front()->right,
          snapshot.spot,
          terms.years,
          terms.sqrt_t,
          terms.carry,
          terms.dr,
          terms.dq,
          snapshot.rate,
          snapshot.dividend_yield,
          std::fabs(target),
          0};
  g.delta_slack = kDeltaError * g.dq + kRoundingSlack;

  std::vector<Candidate> all(candidates.size());
  bool screen = screenable(g);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    Candidate& c = all[i];
    c.quote = candidates[i];
    c.mid = mid_price(*c.quote);
    c.log_moneyness = std::log(g.spot / c.quote->strike);
    c.drift = c.log_moneyness + g.carry * g.years;
    c.price_slack = price_slack(g, c.quote->strike);
    screen = screen && screenable(c);
  }
  if (screen) {
    solve_contenders(g, all);
  } else {
    for (Candidate& c : all) solve(g, c);
  }

  const Candidate* chosen = nullptr;
  for (const Candidate& c : all) {
    if (!c.has_sigma) continue;
    if (chosen == nullptr || c.distance < chosen->distance) chosen = &c;
  }
  return chosen == nullptr ? nullptr : chosen->quote;
}

}  // namespace kestrune
