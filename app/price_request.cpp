/*
 * Reads the arguments of price_option and solve_iv with json::read_record, using one required
 * reader per member. It also writes price_option's answer as a JSON object with the greeks nested
 * inside.
 */
#include "app/price_request.hpp"

#include <utility>

#include "engine/strategy_json.hpp"
#include "json/write.hpp"

namespace kestrune {

json::Read<PriceRequest> price_request_from_json(const json::Value& value, json::Mode mode) {
  PriceRequest r;
  // The fields are listed in the struct's declared order, which is the order the header gives for
  // the array form and for naming a missing member.
  auto status =
      json::read_record(value, mode, "struct PriceRequest",
                        json::required("option_type", r.option_type, option_type_from_json),
                        json::required("spot", r.spot, json::read_f64),
                        json::required("strike", r.strike, json::read_f64),
                        json::required("years_to_expiry", r.years_to_expiry, json::read_f64),
                        json::required("sigma", r.sigma, json::read_f64),
                        json::required("rate", r.rate, json::read_f64),
                        json::required("dividend_yield", r.dividend_yield, json::read_f64));
  // On failure the partly filled record is dropped and only the read error is passed on.
  if (!status) return std::unexpected(std::move(status.error()));
  return r;
}

json::Read<IvRequest> iv_request_from_json(const json::Value& value, json::Mode mode) {
  IvRequest r;
  auto status =
      json::read_record(value, mode, "struct IvRequest",
                        json::required("option_type", r.option_type, option_type_from_json),
                        json::required("price", r.price, json::read_f64),
                        json::required("spot", r.spot, json::read_f64),
                        json::required("strike", r.strike, json::read_f64),
                        json::required("years_to_expiry", r.years_to_expiry, json::read_f64),
                        json::required("rate", r.rate, json::read_f64),
                        json::required("dividend_yield", r.dividend_yield, json::read_f64));
  if (!status) return std::unexpected(std::move(status.error()));
  return r;
}

std::string price_result_json(const PriceResult& result) {
  std::string out;
  json::Writer writer(out);
  writer.begin_object();
  writer.member("price", result.price);
  // The greeks object is opened right after its key.
  writer.key("greeks");
  writer.begin_object();
  writer.member("delta", result.greeks.delta);
  writer.member("gamma", result.greeks.gamma);
  writer.member("theta", result.greeks.theta);
  writer.member("vega", result.greeks.vega);
  writer.member("rho", result.greeks.rho);
  writer.end_object();
  // The two end_object calls close the greeks object and then the outer object.
  writer.end_object();
  return out;
}

}  // namespace kestrune
