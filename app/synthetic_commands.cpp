// The runs on a generated market, answered in place. A refused run rejects with the engine
// error's own object, not with a command error.

#include <utility>

#include "app/call_context.hpp"
#include "app/commands.hpp"
#include "app/synthetic_request.hpp"
#include "engine/backtest.hpp"
#include "engine/result_json.hpp"
#include "engine/sweep_json.hpp"
#include "engine/sweep_run.hpp"
#include "engine/synth.hpp"

namespace kestrune {

// The market is generated before the strategy is looked at, and lives for this call only.
void run_synthetic_backtest_command(CallContext& context) {
  auto req = context.arg("req", backtest_request_from_json);
  if (!req) return;
  const std::vector<ChainSnapshot> market = generate_synthetic_market(req->synth);
  auto result = run_backtest(req->spec, req->spec.config, market);
  if (!result) return context.reject_value(backtest_error_json(result.error()));
  context.resolve_json(backtest_result_json(*result));
}

void run_synthetic_sweep_command(CallContext& context) {
  auto req = context.arg("req", sweep_request_from_json);
  if (!req) return;
  const std::vector<ChainSnapshot> market = generate_synthetic_market(req->synth);
  auto result = run_sweep(req->sweep, req->sweep.base.config, market);
  if (!result) return context.reject_value(sweep_error_json(result.error()));
  context.resolve_json(sweep_result_json(*result));
}

}  // namespace kestrune
