// price_option and solve_iv, answered in place.

#include <string>

#include "app/call_context.hpp"
#include "app/commands.hpp"
#include "app/price_request.hpp"
#include "engine/pricing.hpp"
#include "json/write.hpp"

namespace kestrune {

// No range test: the pricing functions' own rules take the odd inputs, and a result that is
// not finite is written as null.
void price_option_command(CallContext& context) {
  auto req = context.arg("req", price_request_from_json);
  if (!req) return;
  PriceResult result{
      .price = bs_price(req->option_type, req->spot, req->strike, req->years_to_expiry, req->sigma,
                        req->rate, req->dividend_yield),
      .greeks = option_greeks(req->option_type, req->spot, req->strike, req->years_to_expiry,
                              req->sigma, req->rate, req->dividend_yield),
  };
  context.resolve_json(price_result_json(result));
}

// A volatility that cannot be found is an answer (null), never a rejection.
void solve_iv_command(CallContext& context) {
  auto req = context.arg("req", iv_request_from_json);
  if (!req) return;
  std::string out;
  json::write_json_number(out, implied_vol(req->option_type, req->price, req->spot, req->strike,
                                           req->years_to_expiry, req->rate, req->dividend_yield));
  context.resolve_json(std::move(out));
}

}  // namespace kestrune
