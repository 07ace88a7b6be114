#pragma once
// The arguments of price_option and solve_iv, and the answer of price_option.

#include <string>

#include "engine/chain.hpp"
#include "engine/pricing.hpp"
#include "json/read.hpp"
#include "json/value.hpp"

namespace kestrune {

struct PriceRequest {
  OptionType option_type = OptionType::call;
  double spot = 0;
  double strike = 0;
  double years_to_expiry = 0;
  double sigma = 0;
  double rate = 0;
  double dividend_yield = 0;
};

// `price` stands second, right after `option_type`.
struct IvRequest {
  OptionType option_type = OptionType::call;
  double price = 0;
  double spot = 0;
  double strike = 0;
  double years_to_expiry = 0;
  double rate = 0;
  double dividend_yield = 0;
};

struct PriceResult {
  double price = 0;
  Greeks greeks;
};

// The object form (a missing member is named in declared order) or the array of the seven
// values in declared order.
json::Read<PriceRequest> price_request_from_json(const json::Value& value, json::Mode mode);
json::Read<IvRequest> iv_request_from_json(const json::Value& value, json::Mode mode);

// {"price": n, "greeks": {"delta", "gamma", "theta", "vega", "rho"}}, non-finite as null.
std::string price_result_json(const PriceResult& result);

}  // namespace kestrune
