/*
 * Plain value types for a back-test's output, each with defaulted equality so that two whole
 * results compare member by member. A BacktestResult holds the closed Trades, each with its
 * TradeLegs and ExitReason, along with the EquityPoint curve and the BacktestStats. BacktestError
 * is the alternative outcome, naming the kind of problem.
 */
#pragma once
// What one back-test gives: closed trades, the equity curve and the summary statistics.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/chain.hpp"

namespace kestrune {

// Fixed underlying values, one per rule that can close a trade. end_of_data is also a Trade's
// default reason.
enum class ExitReason : std::uint8_t {
  profit_target = 0,
  stop_loss = 1,
  time_of_day = 2,
  dte = 3,
  max_days = 4,
  expiry = 5,
  end_of_data = 6,
};

struct TradeLeg {
  OptionType option_type = OptionType::call;
  Side side = Side::long_;
  std::uint32_t quantity = 0;
  double strike = 0;
  std::int32_t expiry = 0;
  double entry_price = 0;
  double exit_price = 0;
  friend bool operator==(const TradeLeg&, const TradeLeg&) = default;
};

struct Trade {
  Timestamp entry_time;
  Timestamp exit_time;
  std::uint16_t exit_second = 0;
  ExitReason reason = ExitReason::end_of_data;
  double entry_value = 0;
  double exit_value = 0;
  double commissions = 0;
  double pnl = 0;
  double margin = 0;
  std::vector<TradeLeg> legs;
  friend bool operator==(const Trade&, const Trade&) = default;
};

struct EquityPoint {
  Timestamp time;
  double equity = 0;
  friend bool operator==(const EquityPoint&, const EquityPoint&) = default;
};

struct BacktestStats {
  std::uint64_t trades = 0;
  std::uint64_t wins = 0;
  std::uint64_t losses = 0;
  double win_rate = 0;
  double total_pnl = 0;
  double final_equity = 0;
  double avg_win = 0;
  double avg_loss = 0;
  // This starts empty rather than at 0, unlike the other statistics.
  std::optional<double> profit_factor;
  double max_drawdown = 0;
  double max_drawdown_pct = 0;
  double cagr = 0;
  double max_margin_used = 0;
  double max_margin_pct = 0;
  std::uint64_t skipped_entries = 0;
  friend bool operator==(const BacktestStats&, const BacktestStats&) = default;
};

struct BacktestResult {
  std::vector<Trade> trades;
  std::vector<EquityPoint> equity_curve;
  BacktestStats stats;
  friend bool operator==(const BacktestResult&, const BacktestResult&) = default;
};

// Why a back-test cannot run; `detail` is the offending time text for bad_time only.
struct BacktestError {
  // A default-made BacktestError reports no_legs with an empty detail.
  enum class Kind : std::uint8_t { no_legs, zero_size, zero_max_concurrent, bad_time, no_data };
  Kind kind = Kind::no_legs;
  std::string detail;
  friend bool operator==(const BacktestError&, const BacktestError&) = default;
};

}  // namespace kestrune
