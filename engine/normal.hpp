#pragma once
// The standard normal distribution shared by every pricing formula: the Abramowitz and Stegun
// 7.1.26 rational approximation of erf, not std::erf, so that prices match the reference bit
// for bit (its N(0) is 0.5000000005).

#include <cmath>

namespace kestrune {

inline double erf_approx(double x) {
  const double a = std::fabs(x);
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

inline double normal_pdf(double x) {
  return 0.3989422804014327 * std::exp(-0.5 * x * x);
}

}  // namespace kestrune
