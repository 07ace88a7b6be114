/*
 * Declares the twenty-three command bodies that the command table refers to by name. Each takes
 * the call's context by reference and returns nothing, so answers and errors must travel through
 * that context. CallContext is only forward-declared, so this header does not pull in its
 * definition.
 */
#pragma once
// The bodies of the core's commands, as the command table names them.

namespace kestrune {

class CallContext;

void engine_version_command(CallContext& context);
void price_option_command(CallContext& context);
void solve_iv_command(CallContext& context);
void default_strategy_command(CallContext& context);
void default_sweep_command(CallContext& context);
void run_synthetic_backtest_command(CallContext& context);
void run_synthetic_sweep_command(CallContext& context);
void loaded_chain_command(CallContext& context);
void cancel_load_command(CallContext& context);
void run_loaded_backtest_command(CallContext& context);
void run_loaded_sweep_command(CallContext& context);
void saved_strategies_command(CallContext& context);
void save_strategy_command(CallContext& context);
void delete_strategy_command(CallContext& context);
void export_backtest_csv_command(CallContext& context);
void export_sweep_csv_command(CallContext& context);
void data_settings_command(CallContext& context);
void save_databento_key_command(CallContext& context);
void clear_databento_key_command(CallContext& context);
void detect_terminal_command(CallContext& context);
void load_chain_command(CallContext& context);
void cache_usage_command(CallContext& context);
void clear_cached_series_command(CallContext& context);

}  // namespace kestrune
