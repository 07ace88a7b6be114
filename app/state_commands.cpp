// The commands that read or flag the shared state, or answer fixed values; answered in place.

#include <atomic>
#include <optional>
#include <string>

#include "app/call_context.hpp"
#include "app/commands.hpp"
#include "app/loaded_chain_json.hpp"
#include "engine/default_strategy.hpp"
#include "engine/strategy_json.hpp"
#include "engine/sweep_json.hpp"

namespace kestrune {

// The engine's own version, not the application's.
void engine_version_command(CallContext& context) {
  context.resolve_json("\"0.1.0\"");
}

// The built-in strategy on the loaded chain's underlying symbol (not its root), if any.
void default_strategy_command(CallContext& context) {
  StrategySpec spec = default_strategy_spec();
  std::optional<std::string> underlying = context.state().current_chain.read(
      [](const std::optional<LoadedChain>& chain) -> std::optional<std::string> {
        if (!chain) return std::nullopt;
        return chain->summary.underlying;
      });
  if (underlying) spec.underlying = std::move(*underlying);
  std::string out;
  strategy_spec_json(spec, out);
  context.resolve_json(std::move(out));
}

// Reads no state: the base keeps its own underlying even with a chain loaded.
void default_sweep_command(CallContext& context) {
  SweepSpec sweep{
      .base = default_strategy_spec(),
      .axes = {SweepAxis{SweepAxis::ProfitTargetPct{{25.0, 50.0, 75.0}}},
               SweepAxis{SweepAxis::StopLossPct{{100.0, 150.0, 200.0, 300.0}}}},
  };
  context.resolve_json(sweep_spec_json(sweep));
}

void loaded_chain_command(CallContext& context) {
  std::optional<LoadedChainSummary> summary = context.state().current_chain.read(
      [](const std::optional<LoadedChain>& chain) -> std::optional<LoadedChainSummary> {
        if (!chain) return std::nullopt;
        return chain->summary;
      });
  context.resolve_json(summary ? loaded_chain_summary_json(*summary) : "null");
}

// One store: a flag set while no load runs cancels nothing and is cleared by the next load.
void cancel_load_command(CallContext& context) {
  context.state().cancel_flag->store(true, std::memory_order_relaxed);
  context.resolve_json("null");
}

}  // namespace kestrune
