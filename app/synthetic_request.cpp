/*
 * Reads the two synthetic-run requests through the shared record reader. The run itself is
 * required, and the market settings fall back to their defaults when the member is absent. Each
 * reader fills a default-constructed request in place and returns it only when the record read
 * succeeds.
 */
#include "app/synthetic_request.hpp"

#include <utility>

#include "engine/strategy_json.hpp"
#include "engine/sweep_json.hpp"
#include "engine/synth_config_json.hpp"

namespace kestrune {

json::Read<BacktestRequest> backtest_request_from_json(const json::Value& value, json::Mode mode) {
  BacktestRequest request;
  // The expectation text names the struct in any error the record reader reports.
  auto status = json::read_record(value, mode, "struct BacktestRequest",
                                  json::required("spec", request.spec, strategy_spec_from_json),
                                  json::defaulted("synth", request.synth, synth_config_from_json));
  if (!status) return std::unexpected(std::move(status.error()));
  return request;
}

json::Read<SweepRequest> sweep_request_from_json(const json::Value& value, json::Mode mode) {
  SweepRequest request;
  auto status = json::read_record(value, mode, "struct SweepRequest",
                                  json::required("sweep", request.sweep, sweep_spec_from_json),
                                  json::defaulted("synth", request.synth, synth_config_from_json));
  if (!status) return std::unexpected(std::move(status.error()));
  return request;
}

}  // namespace kestrune
