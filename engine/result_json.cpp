#include "engine/result_json.hpp"

#include <array>
#include <cstddef>

#include "engine/strategy_json.hpp"

namespace kestrune {
namespace {

constexpr std::array<std::string_view, 7> kExitReasonNames = {
    "profit_target", "stop_loss", "time_of_day", "dte", "max_days", "expiry", "end_of_data"};

constexpr std::array<std::string_view, 5> kBacktestErrorNames = {
    "no_legs", "zero_size", "zero_max_concurrent", "bad_time", "no_data"};

void trade_leg_json(json::Writer& out, const TradeLeg& leg) {
  out.begin_object();
  option_type_json(out, leg.option_type);
  side_json(out, leg.side);
  out.key("quantity");
  out.integer(leg.quantity);
  out.key("strike");
  out.number(leg.strike);
  out.key("expiry");
  out.integer(leg.expiry);
  out.key("entry_price");
  out.number(leg.entry_price);
  out.key("exit_price");
  out.number(leg.exit_price);
  out.end_object();
}

void trade_json(json::Writer& out, const Trade& trade) {
  out.begin_object();
  out.key("entry_time");
  timestamp_json(out, trade.entry_time.date, trade.entry_time.minute_et);
  out.key("exit_time");
  timestamp_json(out, trade.exit_time.date, trade.exit_time.minute_et);
  out.key("exit_second");
  out.integer(trade.exit_second);
  out.key("reason");
  out.string(exit_reason_name(trade.reason));
  out.key("entry_value");
  out.number(trade.entry_value);
  out.key("exit_value");
  out.number(trade.exit_value);
  out.key("commissions");
  out.number(trade.commissions);
  out.key("pnl");
  out.number(trade.pnl);
  out.key("margin");
  out.number(trade.margin);
  out.key("legs");
  out.begin_array();
  for (const TradeLeg& leg : trade.legs) trade_leg_json(out, leg);
  out.end_array();
  out.end_object();
}

void equity_point_json(json::Writer& out, const EquityPoint& point) {
  out.begin_object();
  out.key("time");
  timestamp_json(out, point.time.date, point.time.minute_et);
  out.key("equity");
  out.number(point.equity);
  out.end_object();
}

// Generous upper bounds of one element's text, so the buffer grows once.
constexpr std::size_t kEquityPointChars = 72;
constexpr std::size_t kTradeChars = 320;
constexpr std::size_t kTradeLegChars = 160;

std::size_t estimated_chars(const BacktestResult& result) {
  std::size_t chars = 1024 + result.equity_curve.size() * kEquityPointChars;
  for (const Trade& trade : result.trades) {
    chars += kTradeChars + trade.legs.size() * kTradeLegChars;
  }
  return chars;
}

}  // namespace

std::string_view exit_reason_name(ExitReason reason) {
  return kExitReasonNames[static_cast<std::size_t>(reason)];
}

std::string backtest_result_json(const BacktestResult& result) {
  std::string text;
  text.reserve(estimated_chars(result));
  json::Writer out(text);
  out.begin_object();
  out.key("trades");
  out.begin_array();
  for (const Trade& trade : result.trades) trade_json(out, trade);
  out.end_array();
  out.key("equity_curve");
  out.begin_array();
  for (const EquityPoint& point : result.equity_curve) equity_point_json(out, point);
  out.end_array();
  backtest_stats_json(out, result.stats);
  out.end_object();
  return text;
}

void backtest_stats_json(json::Writer& out, const BacktestStats& stats) {
  out.key("stats");
  out.begin_object();
  out.key("trades");
  out.integer(stats.trades);
  out.key("wins");
  out.integer(stats.wins);
  out.key("losses");
  out.integer(stats.losses);
  out.key("win_rate");
  out.number(stats.win_rate);
  out.key("total_pnl");
  out.number(stats.total_pnl);
  out.key("final_equity");
  out.number(stats.final_equity);
  out.key("avg_win");
  out.number(stats.avg_win);
  out.key("avg_loss");
  out.number(stats.avg_loss);
  optional_number_field_json(out, "profit_factor", stats.profit_factor);
  out.key("max_drawdown");
  out.number(stats.max_drawdown);
  out.key("max_drawdown_pct");
  out.number(stats.max_drawdown_pct);
  out.key("cagr");
  out.number(stats.cagr);
  out.key("max_margin_used");
  out.number(stats.max_margin_used);
  out.key("max_margin_pct");
  out.number(stats.max_margin_pct);
  out.key("skipped_entries");
  out.integer(stats.skipped_entries);
  out.end_object();
}

void timestamp_json(json::Writer& out, std::int32_t date, std::uint16_t minute_et) {
  out.begin_object();
  out.key("date");
  out.integer(date);
  out.key("minute_et");
  out.integer(minute_et);
  out.end_object();
}

void optional_number_field_json(json::Writer& out, std::string_view name,
                                std::optional<double> value) {
  out.key(name);
  out.number(value);
}

json::Value backtest_error_json(const BacktestError& error) {
  json::Object object;
  if (error.kind == BacktestError::Kind::bad_time) {
    object.push_back({"detail", json::Value(error.detail)});
  }
  const std::string_view kind = kBacktestErrorNames[static_cast<std::size_t>(error.kind)];
  object.push_back({"error", json::Value(std::string(kind))});
  return json::Value(std::move(object));
}

}  // namespace kestrune
