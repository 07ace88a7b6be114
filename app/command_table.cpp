/*
 * Holds the fixed table that maps each command name the page calls to where its body runs and to
 * the body declared in commands.hpp. Nine commands, the version, pricing, defaults, synthetic
 * runs, loaded-chain query and cancel, run on the main thread. All the others run on the pool.
 * command_table hands the whole table out as a span over the static array.
 */
#include <array>

#include "app/commands.hpp"
#include "app/dispatcher.hpp"

namespace kestrune {
namespace {

// The synthetic runs stay on the delivering thread although a large sweep holds it for long.
constexpr auto kCommands = std::to_array<CommandEntry>({
    {"engine_version", RunsOn::main_thread, engine_version_command},
    {"price_option", RunsOn::main_thread, price_option_command},
    {"solve_iv", RunsOn::main_thread, solve_iv_command},
    {"default_strategy", RunsOn::main_thread, default_strategy_command},
    {"default_sweep", RunsOn::main_thread, default_sweep_command},
    {"run_synthetic_backtest", RunsOn::main_thread, run_synthetic_backtest_command},
    {"run_synthetic_sweep", RunsOn::main_thread, run_synthetic_sweep_command},
    {"loaded_chain", RunsOn::main_thread, loaded_chain_command},
    {"cancel_load", RunsOn::main_thread, cancel_load_command},
    {"run_loaded_backtest", RunsOn::pool, run_loaded_backtest_command},
    {"run_loaded_sweep", RunsOn::pool, run_loaded_sweep_command},
    {"saved_strategies", RunsOn::pool, saved_strategies_command},
    {"save_strategy", RunsOn::pool, save_strategy_command},
    {"delete_strategy", RunsOn::pool, delete_strategy_command},
    {"export_backtest_csv", RunsOn::pool, export_backtest_csv_command},
    {"export_sweep_csv", RunsOn::pool, export_sweep_csv_command},
    {"data_settings", RunsOn::pool, data_settings_command},
    {"save_databento_key", RunsOn::pool, save_databento_key_command},
    {"clear_databento_key", RunsOn::pool, clear_databento_key_command},
    {"detect_terminal", RunsOn::pool, detect_terminal_command},
    {"load_chain", RunsOn::pool, load_chain_command},
    {"cache_usage", RunsOn::pool, cache_usage_command},
    {"clear_cached_series", RunsOn::pool, clear_cached_series_command},
});

}  // namespace

std::span<const CommandEntry> command_table() {
  // The span views static storage, so it stays valid for the whole run of the program.
  return kCommands;
}

}  // namespace kestrune
