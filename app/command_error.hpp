#pragma once
// The one error of every asynchronous command, and the value the page's call is rejected with.
// Kinds that carry another subsystem's error nest its object under "detail".

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/library_error.hpp"
#include "app/settings_error.hpp"
#include "databento/databento_error.hpp"
#include "engine/result.hpp"
#include "engine/strategy.hpp"
#include "engine/sweep.hpp"
#include "json/value.hpp"
#include "store/store_error.hpp"
#include "thetadata/terminal_error.hpp"

namespace kestrune {

struct CommandError {
  enum class Kind : std::uint8_t {
    no_chain,
    underlying_mismatch,
    no_source,
    cancelled,
    request,
    theta,
    databento,
    store,
    backtest,
    sweep,
    library,
    settings,
    save,
    internal,
  };
  // Nothing for no_chain, no_source and cancelled; a text for underlying_mismatch, request,
  // save and internal; the lower error for the rest.
  using Detail = std::variant<std::monostate, std::string, TerminalError, DatabentoError,
                              StoreError, BacktestError, SweepError, LibraryError, SettingsError>;

  Kind kind = Kind::internal;
  Detail detail;

  static CommandError no_chain() { return {Kind::no_chain, {}}; }
  static CommandError underlying_mismatch(std::string text) {
    return {Kind::underlying_mismatch, std::move(text)};
  }
  static CommandError no_source() { return {Kind::no_source, {}}; }
  static CommandError cancelled() { return {Kind::cancelled, {}}; }
  static CommandError request(std::string text) { return {Kind::request, std::move(text)}; }
  static CommandError theta(TerminalError error) { return {Kind::theta, std::move(error)}; }
  static CommandError databento(DatabentoError error) {
    return {Kind::databento, std::move(error)};
  }
  static CommandError store(StoreError error) { return {Kind::store, std::move(error)}; }
  static CommandError backtest(BacktestError error) { return {Kind::backtest, std::move(error)}; }
  static CommandError sweep(SweepError error) { return {Kind::sweep, std::move(error)}; }
  static CommandError library(LibraryError error) { return {Kind::library, std::move(error)}; }
  static CommandError settings(SettingsError error) { return {Kind::settings, std::move(error)}; }
  static CommandError save(std::string text) { return {Kind::save, std::move(text)}; }
  static CommandError internal(std::string text) { return {Kind::internal, std::move(text)}; }

  friend bool operator==(const CommandError&, const CommandError&) = default;
};

std::string_view command_error_kind_name(CommandError::Kind kind);

// {"error": kind} or {"detail": …, "error": kind}, members sorted at every level.
json::Value command_error_json(const CommandError& error);

// The rejection value of a failed command.
json::Value to_invoke_error(const CommandError& error);

// The answer of the library commands: a compact array of the strategies, in list order.
std::string strategy_list_json(std::vector<StrategySpec> strategies);

}  // namespace kestrune
