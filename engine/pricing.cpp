#include "engine/pricing.hpp"

#include <cmath>

#include "engine/normal.hpp"

namespace kestrune {
namespace {

constexpr double kMinSigma = 0.0001;
constexpr double kMaxSigma = 5.0;
constexpr double kTolerance = 1e-8;
constexpr double kBracketSlack = 1e-12;
constexpr double kMinNewtonVega = 1e-10;
constexpr int kNewtonSteps = 100;
constexpr int kBisectionSteps = 200;

// The terms every formula shares, for T > 0 and sigma > 0.
struct Terms {
  double sqrt_t;
  double d1;
  double d2;
  double dr;
  double dq;
};

Terms terms(double spot, double strike, double years_to_expiry, double sigma, double rate,
            double dividend_yield) {
  const double sqrt_t = std::sqrt(years_to_expiry);
  const double sigma_sqrt_t = sigma * sqrt_t;
  const double d1 = ((0.5 * sigma * sigma + (rate - dividend_yield)) * years_to_expiry +
                     std::log(spot / strike)) /
                    sigma_sqrt_t;
  const double d2 = d1 - sigma_sqrt_t;
  const double dr = std::exp(-rate * years_to_expiry);
  const double dq = std::exp(-dividend_yield * years_to_expiry);
  return {sqrt_t, d1, d2, dr, dq};
}

bool degenerate(double years_to_expiry, double sigma) {
  return years_to_expiry <= 0 || sigma <= 0;
}

double price_from(OptionType option_type, double spot, double strike, const Terms& t) {
  if (option_type == OptionType::call) {
    return spot * t.dq * normal_cdf(t.d1) - strike * t.dr * normal_cdf(t.d2);
  }
  return strike * t.dr * normal_cdf(-t.d2) - spot * t.dq * normal_cdf(-t.d1);
}

double vega_from(double spot, const Terms& t, double pdf_d1) {
  return spot * t.dq * pdf_d1 * t.sqrt_t;
}

}  // namespace

double intrinsic_value(OptionType option_type, double spot, double strike) {
  if (option_type == OptionType::call) return std::fmax(spot - strike, 0.0);
  return std::fmax(strike - spot, 0.0);
}

double bs_price(OptionType option_type, double spot, double strike, double years_to_expiry,
                double sigma, double rate, double dividend_yield) {
  if (degenerate(years_to_expiry, sigma)) return intrinsic_value(option_type, spot, strike);
  const Terms t = terms(spot, strike, years_to_expiry, sigma, rate, dividend_yield);
  return price_from(option_type, spot, strike, t);
}

Greeks option_greeks(OptionType option_type, double spot, double strike, double years_to_expiry,
                     double sigma, double rate, double dividend_yield) {
  if (degenerate(years_to_expiry, sigma)) {
    Greeks g;
    if (option_type == OptionType::call) {
      g.delta = spot > strike ? 1.0 : 0.0;
    } else {
      g.delta = spot < strike ? -1.0 : 0.0;
    }
    return g;
  }
  const Terms t = terms(spot, strike, years_to_expiry, sigma, rate, dividend_yield);
  const double pdf_d1 = normal_pdf(t.d1);
  const double decay = -spot * t.dq * pdf_d1 * sigma / (2.0 * t.sqrt_t);
  Greeks g;
  g.gamma = t.dq * pdf_d1 / (spot * sigma * t.sqrt_t);
  g.vega = vega_from(spot, t, pdf_d1);
  if (option_type == OptionType::call) {
    const double n_d1 = normal_cdf(t.d1);
    const double n_d2 = normal_cdf(t.d2);
    g.delta = t.dq * n_d1;
    g.theta = decay - rate * strike * t.dr * n_d2 + dividend_yield * spot * t.dq * n_d1;
    g.rho = strike * years_to_expiry * t.dr * n_d2;
  } else {
    const double n_minus_d1 = normal_cdf(-t.d1);
    const double n_minus_d2 = normal_cdf(-t.d2);
    g.delta = t.dq * (normal_cdf(t.d1) - 1.0);
    g.theta = decay + rate * strike * t.dr * n_minus_d2 - dividend_yield * spot * t.dq * n_minus_d1;
    g.rho = -strike * years_to_expiry * t.dr * n_minus_d2;
  }
  return g;
}

std::optional<double> implied_vol(OptionType option_type, double price, double spot, double strike,
                                  double years_to_expiry, double rate, double dividend_yield) {
  // Written so that a NaN price or time is refused too.
  if (!(price > 0) || !(years_to_expiry > 0)) return std::nullopt;
  const auto price_at = [&](double sigma) {
    return bs_price(option_type, spot, strike, years_to_expiry, sigma, rate, dividend_yield);
  };
  const double low = price_at(kMinSigma);
  const double high = price_at(kMaxSigma);
  if (price < low - kBracketSlack || price > high + kBracketSlack) return std::nullopt;

  double sigma = 0.5;
  for (int step = 0; step < kNewtonSteps; ++step) {
    // Price and vega share their terms; each is the same expression as bs_price and
    // option_greeks, so the bits agree.
    const Terms t = terms(spot, strike, years_to_expiry, sigma, rate, dividend_yield);
    const double diff = price_from(option_type, spot, strike, t) - price;
    if (std::fabs(diff) < kTolerance) return sigma;
    const double vega = vega_from(spot, t, normal_pdf(t.d1));
    if (vega < kMinNewtonVega) break;
    const double next = sigma - diff / vega;
    if (!(next >= kMinSigma && next <= kMaxSigma)) break;
    if (std::fabs(next - sigma) < kTolerance) return next;
    sigma = next;
  }

  double lo = kMinSigma;
  double hi = kMaxSigma;
  for (int step = 0; step < kBisectionSteps; ++step) {
    const double mid = (hi + lo) * 0.5;
    const double f = price_at(mid) - price;
    if (std::fabs(f) < kTolerance) return mid;
    if (hi - lo < kTolerance) return mid;
    if (f > 0) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return (lo + hi) * 0.5;
}

}  // namespace kestrune
