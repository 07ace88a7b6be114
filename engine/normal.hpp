#pragma once
// The standard normal distribution shared by every pricing formula: the Abramowitz and Stegun
// 7.1.26 rational approximation of erf, not std::erf. Every price and volatility of the system
// is defined by this approximation, down to its N(0) of 0.5000000005.

#include <cmath>

namespace kestrune {

// Beyond a*a = 746, exp(-a*a) is exactly 0 and so y is exactly 1: answering at once skips
// glibc's slow underflow path and changes no bit of the result.
inline double erf_approx(double x) {
  const double a = std::fabs(x);
  if (a * a > 746.0) return x < 0 ? -1.0 : 1.0;
  const double t = 1.0 / (1.0 + 0.3275911 * a);
  const double y =
      1.0 - t *
                (0.254829592 +
                 t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429)))) *
                std::exp(-a * a);
  return x < 0 ? -y : y;
}

// N(-d) must be computed as normal_cdf(-d), never 1 - normal_cdf(d).
inline double normal_cdf(double x) {
  return (erf_approx(x / 1.4142135623730951) + 1.0) * 0.5;
}

struct NormalCdfPair {
  double at_x;
  double at_minus_x;
};

// N(x) and N(-x), each exactly as normal_cdf gives it: erf_approx(-x) is -erf_approx(x) except at
// zero and NaN, where the two are equal, so one erf serves both.
inline NormalCdfPair normal_cdf_pair(double x) {
  const double erf_x = erf_approx(x / 1.4142135623730951);
  const double erf_minus_x = x == 0 || std::isnan(x) ? erf_x : -erf_x;
  return {(erf_x + 1.0) * 0.5, (erf_minus_x + 1.0) * 0.5};
}

inline double normal_pdf(double x) {
  return 0.3989422804014327 * std::exp(-0.5 * x * x);
}

}  // namespace kestrune
