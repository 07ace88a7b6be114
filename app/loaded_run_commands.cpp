// run_loaded_backtest and run_loaded_sweep: the underlying check, then the run, both in the
// command's pool job.

#include <utility>

#include "app/call_context.hpp"
#include "app/commands.hpp"
#include "app/loaded_runs.hpp"
#include "engine/result_json.hpp"
#include "engine/strategy_json.hpp"
#include "engine/sweep_json.hpp"

namespace kestrune {

void run_loaded_backtest_command(CallContext& context) {
  // If the spec fails to read, the command ends here with no further answer from this body.
  auto spec = context.arg("spec", strategy_spec_from_json);
  if (!spec) return;
  // The chain is checked and its snapshot reference taken before the run starts. A load that
  // finishes during the run therefore does not change the data this run uses.
  auto run = check_loaded_underlying(context.state(), spec->underlying);
  if (!run) return context.reject(run.error());
  auto result = loaded_backtest_task(*spec, *run);
  if (!result) return context.reject(result.error());
  // Only a successful run is written as JSON; a failed run is rejected with the task's
  // CommandError.
  context.resolve_json(backtest_result_json(*result));
}

void run_loaded_sweep_command(CallContext& context) {
  auto sweep = context.arg("sweep", sweep_spec_from_json);
  if (!sweep) return;
  // A sweep checks the underlying of its base strategy.
  auto run = check_loaded_underlying(context.state(), sweep->base.underlying);
  if (!run) return context.reject(run.error());
  auto result = loaded_sweep_task(*sweep, *run);
  if (!result) return context.reject(result.error());
  context.resolve_json(sweep_result_json(*result));
}

}  // namespace kestrune
