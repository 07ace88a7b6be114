/*
 * Prices European options under Black-Scholes-Merton with a continuous dividend yield, gives their
 * greeks, and turns a price back into a volatility. Each entry builds a Contract of the sigma-free
 * terms once, derives d1 and d2 from it with terms(), and prices with the shared normal
 * approximation. At zero or negative time or volatility, the price functions return intrinsic
 * value and option_greeks returns a step delta. implied_vol brackets the target between the prices
 * at the two ends of the range, tries Newton steps, and falls back to bisection over the whole
 * range.
 */
#include "engine/pricing.hpp"

#include <cmath>

#include "engine/normal.hpp"

namespace kestrune {
namespace {

// Lets a price that lies at a range end only by rounding still count as inside the bracket.
constexpr double kBracketSlack = 1e-12;
// Below this vega a Newton step would divide by almost nothing, so the solver switches to
// bisection.
constexpr double kMinNewtonVega = 1e-10;
constexpr int kNewtonSteps = 100;
// The tolerance is reached long before this count runs out: 5.0 halved 29 times is about 9.3e-9.
constexpr int kBisectionSteps = 200;

// What does not depend on sigma, worked out once per option: the volatility solver prices the
// same option many times. Each term is the same expression as in the formulas, so the bits agree.
struct Contract {
  double spot;
  double strike;
  double years;
  double sqrt_t;
  double log_moneyness;
  double carry;
  double dr;
  double dq;
};

// Only the log of moneyness is computed here, because the expiry-wide terms come from ExpiryTerms.
// This lets bs_call_put reuse one ExpiryTerms for every strike.
Contract contract_at(double spot, double strike, const ExpiryTerms& expiry) {
  return {spot,         strike,    expiry.years, expiry.sqrt_t, std::log(spot / strike),
          expiry.carry, expiry.dr, expiry.dq};
}

Contract contract_of(double spot, double strike, double years_to_expiry, double rate,
                     double dividend_yield) {
  return contract_at(spot, strike, expiry_terms(years_to_expiry, rate, dividend_yield));
}

// d1 and d2, for T > 0 and sigma > 0.
struct Terms {
  double d1;
  double d2;
};

Terms terms(const Contract& c, double sigma) {
  const double sigma_sqrt_t = sigma * c.sqrt_t;
  // With S = K, carry 0, sigma 0.2 and T = 1, this gives d1 = 0.02 / 0.2 = 0.1 and d2 = -0.1.
  const double d1 = ((0.5 * sigma * sigma + c.carry) * c.years + c.log_moneyness) / sigma_sqrt_t;
  const double d2 = d1 - sigma_sqrt_t;
  return {d1, d2};
}

bool degenerate(double years_to_expiry, double sigma) {
  // A NaN time or sigma is not degenerate, since both comparisons are false for NaN, so it is
  // priced through the formulas.
  return years_to_expiry <= 0 || sigma <= 0;
}

double price_from(OptionType option_type, const Contract& c, const Terms& t) {
  if (option_type == OptionType::call) {
    return c.spot * c.dq * normal_cdf(t.d1) - c.strike * c.dr * normal_cdf(t.d2);
  }
  // The put is priced from N(-d2) and N(-d1) directly, not derived from the call by parity.
  return c.strike * c.dr * normal_cdf(-t.d2) - c.spot * c.dq * normal_cdf(-t.d1);
}

double vega_from(const Contract& c, double pdf_d1) {
  return c.spot * c.dq * pdf_d1 * c.sqrt_t;
}

}  // namespace

ExpiryTerms expiry_terms(double years_to_expiry, double rate, double dividend_yield) {
  return {years_to_expiry, std::sqrt(years_to_expiry), rate - dividend_yield,
          std::exp(-rate * years_to_expiry), std::exp(-dividend_yield * years_to_expiry)};
}

CallPutPrices bs_call_put(double spot, double strike, const ExpiryTerms& terms_of_expiry,
                          double sigma) {
  if (degenerate(terms_of_expiry.years, sigma)) {
    return {intrinsic_value(OptionType::call, spot, strike),
            intrinsic_value(OptionType::put, spot, strike)};
  }
  const Contract c = contract_at(spot, strike, terms_of_expiry);
  const Terms t = terms(c, sigma);
  const NormalCdfPair n_d1 = normal_cdf_pair(t.d1);
  const NormalCdfPair n_d2 = normal_cdf_pair(t.d2);
  // Both prices come from the pair's halves, so each matches what price_from gives for that side.
  return {c.spot * c.dq * n_d1.at_x - c.strike * c.dr * n_d2.at_x,
          c.strike * c.dr * n_d2.at_minus_x - c.spot * c.dq * n_d1.at_minus_x};
}

double intrinsic_value(OptionType option_type, double spot, double strike) {
  if (option_type == OptionType::call) return std::fmax(spot - strike, 0.0);
  return std::fmax(strike - spot, 0.0);
}

double bs_price(OptionType option_type, double spot, double strike, double years_to_expiry,
                double sigma, double rate, double dividend_yield) {
  if (degenerate(years_to_expiry, sigma)) return intrinsic_value(option_type, spot, strike);
  const Contract c = contract_of(spot, strike, years_to_expiry, rate, dividend_yield);
  return price_from(option_type, c, terms(c, sigma));
}

Greeks option_greeks(OptionType option_type, double spot, double strike, double years_to_expiry,
                     double sigma, double rate, double dividend_yield) {
  // Only delta is set here, as a step at the strike, so an at-the-money option gets 0. Gamma,
  // theta, vega and rho stay 0.
  if (degenerate(years_to_expiry, sigma)) {
    Greeks g;
    if (option_type == OptionType::call) {
      g.delta = spot > strike ? 1.0 : 0.0;
    } else {
      g.delta = spot < strike ? -1.0 : 0.0;
    }
    return g;
  }
  const Contract c = contract_of(spot, strike, years_to_expiry, rate, dividend_yield);
  const Terms t = terms(c, sigma);
  const double pdf_d1 = normal_pdf(t.d1);
  // This is the sigma term of theta that calls and puts share.
  const double decay = -spot * c.dq * pdf_d1 * sigma / (2.0 * c.sqrt_t);
  Greeks g;
  g.gamma = c.dq * pdf_d1 / (spot * sigma * c.sqrt_t);
  g.vega = vega_from(c, pdf_d1);
  if (option_type == OptionType::call) {
    const double n_d1 = normal_cdf(t.d1);
    const double n_d2 = normal_cdf(t.d2);
    g.delta = c.dq * n_d1;
    g.theta = decay - rate * strike * c.dr * n_d2 + dividend_yield * spot * c.dq * n_d1;
    g.rho = strike * years_to_expiry * c.dr * n_d2;
  } else {
    const NormalCdfPair n_d1 = normal_cdf_pair(t.d1);
    const double n_minus_d1 = n_d1.at_minus_x;
    const double n_minus_d2 = normal_cdf(-t.d2);
    // The put delta is e^{-qT}(N(d1) - 1), taken from the pair's N(d1).
    g.delta = c.dq * (n_d1.at_x - 1.0);
    g.theta = decay + rate * strike * c.dr * n_minus_d2 - dividend_yield * spot * c.dq * n_minus_d1;
    g.rho = -strike * years_to_expiry * c.dr * n_minus_d2;
  }
  return g;
}

std::optional<double> implied_vol(OptionType option_type, double price, double spot, double strike,
                                  double years_to_expiry, double rate, double dividend_yield) {
  // Written so that a NaN price or time is refused too.
  if (!(price > 0) || !(years_to_expiry > 0)) return std::nullopt;
  const Contract c = contract_of(spot, strike, years_to_expiry, rate, dividend_yield);
  const auto price_at = [&](double sigma) { return price_from(option_type, c, terms(c, sigma)); };
  const double low = price_at(kImpliedVolMin);
  const double high = price_at(kImpliedVolMax);
  // The price rises with sigma, so a target outside the two end prices has no volatility in range.
  if (price < low - kBracketSlack || price > high + kBracketSlack) return std::nullopt;

  double sigma = 0.5;
  for (int step = 0; step < kNewtonSteps; ++step) {
    const Terms t = terms(c, sigma);
    const double diff = price_from(option_type, c, t) - price;
    if (std::fabs(diff) < kImpliedVolTolerance) return sigma;
    const double vega = vega_from(c, normal_pdf(t.d1));
    // A flat vega, or a step that leaves the range, abandons Newton. Bisection then restarts from
    // the full range rather than from the last sigma.
    if (vega < kMinNewtonVega) break;
    const double next = sigma - diff / vega;
    if (!(next >= kImpliedVolMin && next <= kImpliedVolMax)) break;
    if (std::fabs(next - sigma) < kImpliedVolTolerance) return next;
    sigma = next;
  }

  // Bisection. The midpoints of both halves are priced alongside the midpoint, so two steps cost
  // about one evaluation's latency; the answers are those of plain one-step bisection.
  double lo = kImpliedVolMin;
  double hi = kImpliedVolMax;
  int step = 0;
  while (step < kBisectionSteps) {
    const double mid = (hi + lo) * 0.5;
    const double below = (mid + lo) * 0.5;
    const double above = (hi + mid) * 0.5;
    const double f = price_at(mid) - price;
    const double f_below = price_at(below) - price;
    const double f_above = price_at(above) - price;
    if (std::fabs(f) < kImpliedVolTolerance) return mid;
    if (hi - lo < kImpliedVolTolerance) return mid;
    // A model price above the target means sigma is too high, so the upper bound comes down.
    if (f > 0) {
      hi = mid;
    } else {
      lo = mid;
    }
    // The second half-step is skipped when the step count runs out after the first.
    if (++step == kBisectionSteps) break;
    // The kept half's midpoint is `below` when f > 0 and `above` otherwise, and its price was
    // already computed in this pass.
    const double next_mid = f > 0 ? below : above;
    const double next_f = f > 0 ? f_below : f_above;
    if (std::fabs(next_f) < kImpliedVolTolerance) return next_mid;
    if (hi - lo < kImpliedVolTolerance) return next_mid;
    if (next_f > 0) {
      hi = next_mid;
    } else {
      lo = next_mid;
    }
    ++step;
  }
  // If the steps run out without converging, the middle of the last bracket is returned.
  return (lo + hi) * 0.5;
}

}  // namespace kestrune
