/*
 * Builds the JSON rejection value of a failed command. command_error_json names the kind through
 * kKindNames, then visits the detail variant: nothing adds no detail, a text becomes the detail,
 * and a lower error is nested through the matching lower_error_json overload. Each overload maps
 * its error's kind to its own error_object name and payload, while the engine's backtest and sweep
 * errors keep the engine's writers. The file also writes the compact array that answers the
 * strategy list commands.
 */
#include "app/command_error.hpp"

#include <array>
#include <utility>

#include "engine/error_object.hpp"
#include "engine/result_json.hpp"
#include "engine/strategy_json.hpp"
#include "engine/sweep_json.hpp"

namespace kestrune {
namespace {

// Indexed by the value of CommandError::Kind, so the fourteen names must stay in the enum's
// declaration order.
constexpr std::array<std::string_view, 14> kKindNames = {
    "no_chain",  "underlying_mismatch",
    "no_source", "cancelled",
    "request",   "theta",
    "databento", "store",
    "backtest",  "sweep",
    "library",   "settings",
    "save",      "internal",
};

json::Value text(std::string s) {
  return json::Value(std::move(s));
}

json::Value unreachable_detail(std::string url, std::string cause) {
  // Shared by the terminal and Databento unreachable cases, giving {"cause": …, "url": …}.
  return sorted_object({{"url", text(std::move(url))}, {"cause", text(std::move(cause))}});
}

json::Value lower_error_json(const TerminalError& error) {
  using K = TerminalError::Kind;
  switch (error.kind) {
    case K::unreachable:
      return error_object("unreachable", unreachable_detail(error.url, error.cause));
    case K::api:
      // The HTTP status is widened to an unsigned 64-bit JSON number.
      return error_object("api",
                          sorted_object({{"status", json::Value(std::uint64_t{error.status})},
                                         {"name", text(error.name)},
                                         {"message", text(error.message)}}));
    case K::parse:
      return error_object("parse", text(error.message));
    case K::request:
      return error_object("request", text(error.message));
  }
  // Reached only for a kind value outside the named ones; such a value falls back to the request
  // form.
  return error_object("request", text(error.message));
}

json::Value lower_error_json(const DatabentoError& error) {
  using K = DatabentoError::Kind;
  switch (error.kind) {
    case K::unreachable:
      return error_object("unreachable", unreachable_detail(error.url, error.cause));
    case K::api:
      return error_object("api",
                          sorted_object({{"status", json::Value(std::uint64_t{error.status})},
                                         {"detail", text(error.detail)}}));
    case K::parse:
      return error_object("parse", text(error.detail));
    case K::request:
      return error_object("request", text(error.detail));
  }
  return error_object("request", text(error.detail));
}

json::Value lower_error_json(const StoreError& error) {
  using K = StoreError::Kind;
  const auto path_and_cause = [&error] {
    return sorted_object({{"path", text(error.path)}, {"cause", text(error.cause)}});
  };
  switch (error.kind) {
    case K::key:
      return error_object("key", text(error.detail));
    case K::format:
      return error_object("format", path_and_cause());
    case K::io:
      return error_object("io", path_and_cause());
  }
  return error_object("io", path_and_cause());
}

json::Value lower_error_json(const LibraryError& error) {
  using K = LibraryError::Kind;
  switch (error.kind) {
    case K::malformed:
      return error_object("malformed", text(error.detail));
    case K::io:
      return error_object("io", text(error.detail));
    case K::unnamed:
      return error_object("unnamed");
  }
  return error_object("io", text(error.detail));
}

json::Value lower_error_json(const SettingsError& error) {
  // Every kind other than malformed is written as io, with the same detail text.
  return error_object(error.kind == SettingsError::Kind::malformed ? "malformed" : "io",
                      text(error.detail));
}

// The engine's errors keep their own forms.
json::Value lower_error_json(const BacktestError& error) {
  return backtest_error_json(error);
}
json::Value lower_error_json(const SweepError& error) {
  return sweep_error_json(error);
}

}  // namespace

std::string_view command_error_kind_name(CommandError::Kind kind) {
  // There is no range check, so `kind` must be one of the fourteen enumerators.
  return kKindNames[static_cast<std::size_t>(kind)];
}

json::Value command_error_json(const CommandError& error) {
  const std::string_view kind = command_error_kind_name(error.kind);
  // The branch is chosen at compile time for each alternative. A monostate gives {"error": kind},
  // a string becomes the detail text, and every other alternative picks its lower_error_json
  // overload.
  return std::visit(
      [kind](const auto& detail) {
        using T = std::decay_t<decltype(detail)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return error_object(kind);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return error_object(kind, text(detail));
        } else {
          return error_object(kind, lower_error_json(detail));
        }
      },
      error.detail);
}

json::Value to_invoke_error(const CommandError& error) {
  return command_error_json(error);
}

std::string strategy_list_json(std::vector<StrategySpec> strategies) {
  std::string out;
  out.reserve(128);
  out += '[';
  for (std::size_t i = 0; i < strategies.size(); ++i) {
    if (i > 0) out += ',';
    // strategy_spec_json appends straight onto `out`, so the commas are placed here; an empty list
    // gives "[]".
    strategy_spec_json(strategies[i], out);
  }
  out += ']';
  return out;
}

}  // namespace kestrune
