#pragma once
// Black-Scholes-Merton with a continuous dividend yield: price, greeks and implied volatility.
// Pure and allocation-free.

#include <optional>

#include "engine/chain.hpp"

namespace kestrune {

// Theta is per year; vega and rho are per 1.00 of sigma and rate.
struct Greeks {
  double delta = 0;
  double gamma = 0;
  double theta = 0;
  double vega = 0;
  double rho = 0;
  friend bool operator==(const Greeks&, const Greeks&) = default;
};

// max(S - K, 0) for a call, max(K - S, 0) for a put; a NaN difference counts as 0.
double intrinsic_value(OptionType option_type, double spot, double strike);

double bs_price(OptionType option_type, double spot, double strike, double years_to_expiry,
                double sigma, double rate, double dividend_yield);

Greeks option_greeks(OptionType option_type, double spot, double strike, double years_to_expiry,
                     double sigma, double rate, double dividend_yield);

// What every strike priced at one time to expiry shares.
struct ExpiryTerms {
  double years = 0;
  double sqrt_t = 0;
  double carry = 0;
  double dr = 0;
  double dq = 0;
};
ExpiryTerms expiry_terms(double years_to_expiry, double rate, double dividend_yield);

struct CallPutPrices {
  double call = 0;
  double put = 0;
};

// bs_price of the call and of the put of one strike, to the same bits, from one logarithm and
// two evaluations of erf: a generated market prices every strike both ways.
CallPutPrices bs_call_put(double spot, double strike, const ExpiryTerms& terms, double sigma);

// implied_vol's search range and stopping tolerance; the delta choice's screening rests on them.
inline constexpr double kImpliedVolMin = 0.0001;
inline constexpr double kImpliedVolMax = 5.0;
inline constexpr double kImpliedVolTolerance = 1e-8;

// The volatility in [0.0001, 5.0] that reproduces `price`, or none when no volatility there fits.
std::optional<double> implied_vol(OptionType option_type, double price, double spot, double strike,
                                  double years_to_expiry, double rate, double dividend_yield);

}  // namespace kestrune
