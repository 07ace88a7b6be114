/*
 * Runs one strategy over a sequence of chain snapshots. run_backtest checks the spec against the
 * bar count, then feeds every bar in order to a Run. Run owns the open positions, the account and
 * the growing result. On each bar, exits are decided first, then a single entry attempt, then an
 * equity point is appended. Entry eligibility can therefore see positions and margin freed, and
 * rule exits taken, on the same bar. finish closes whatever is still open at the last snapshot,
 * sets the last equity point and computes the statistics.
 */
#include "engine/backtest.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/backtest_stats.hpp"
#include "engine/entry.hpp"
#include "engine/exits.hpp"
#include "engine/run_account.hpp"
#include "engine/run_rules.hpp"

namespace kestrune {
namespace {

// Everything one run keeps between bars; created per call, so runs share nothing writable.
class Run {
 public:
  // Space for one equity point per bar is reserved up front.
  Run(const StrategySpec& spec, const BacktestConfig& config, RunMinutes minutes, std::size_t bars,
      const QuoteDeltas* deltas)
      : spec_(spec),
        config_(config),
        minutes_(minutes),
        deltas_(deltas),
        account_(config.starting_capital) {
    result_.equity_curve.reserve(bars);
  }

  void visit_bar(std::span<const ChainSnapshot> snapshots, std::size_t i) {
    const ChainSnapshot& snapshot = snapshots[i];
    // previous_close_ becomes the spot of the last bar of the previous day once the day changes;
    // before any change, the current spot stands in.
    if (i > 0 && snapshots[i - 1].day != snapshot.day) previous_close_ = snapshots[i - 1].spot;
    const bool has_next = i + 1 < snapshots.size();
    // When there is no next bar, 0 is passed as the next day.
    const BarContext bar{snapshot, has_next, has_next ? snapshots[i + 1].day : 0,
                         previous_close_.value_or(snapshot.spot)};
    // Cleared per bar so a rule exit only affects entry on the bar where it happened.
    rule_exit_this_bar_ = false;
    run_exits(bar);
    if (entry_eligible(snapshot)) {
      attempt(snapshot);
    } else {
      account_.record_no_attempt();
    }
    // The point is taken after this bar's exits and entry, so it reflects both.
    result_.equity_curve.push_back({{snapshot.day, snapshot.minute}, marked_equity()});
  }

  // Needs at least one visited bar, since it overwrites equity_curve.back().
  BacktestResult finish(const ChainSnapshot& last) {
    // Positions settle at the previous day's close when the data crossed a day; otherwise they
    // settle at the last spot.
    const double settle_spot = previous_close_.value_or(last.spot);
    for (OpenPosition& position : open_) {
      PositionExit exit = end_of_data_exit(position, config_, last, settle_spot);
      record(close_position(std::move(position), last.day, last.minute, std::move(exit)));
    }
    open_.clear();
    // With everything closed, the final point is replaced by closed equity, which now includes
    // exit commissions that marked_equity left out.
    result_.equity_curve.back().equity = account_.closed_equity;
    result_.stats = backtest_stats(result_.trades, result_.equity_curve, config_.starting_capital,
                                   account_.max_margin_used, account_.skipped_entries);
    return std::move(result_);
  }

 private:
  void run_exits(const BarContext& bar) {
    const ExitRules rules{spec_.exit, minutes_.exit};
    // An index loop because closing erases in place; p advances only for positions that stay open.
    for (std::size_t p = 0; p < open_.size();) {
      ExitDecision decision = decide_exit(open_[p], rules, config_, bar);
      if (decision.outcome != ExitOutcome::closes) {
        ++p;
        continue;
      }
      OpenPosition position = std::move(open_[p]);
      open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(p));
      // Margin is released before the trade is recorded, so entry on this bar sees it as free.
      account_.margin_in_use -= position.margin;
      // Only rule exits set the flag, which entry_eligible reads on this bar.
      if (is_rule_exit(decision.exit->reason)) rule_exit_this_bar_ = true;
      record(close_position(std::move(position), bar.snapshot.day, bar.snapshot.minute,
                            std::move(*decision.exit)));
    }
  }

  bool entry_eligible(const ChainSnapshot& snapshot) const {
    return kestrune::entry_eligible(spec_, minutes_, snapshot,
                                    {open_.size(), account_.last_entry_day, rule_exit_this_bar_});
  }

  void attempt(const ChainSnapshot& snapshot) {
    EntryAttempt attempt = attempt_entry(spec_, config_, snapshot, account_.closed_equity,
                                         account_.margin_in_use, deltas_);
    // Every outcome is recorded, with a pointer to the new position or null. It runs before the
    // move below, since the pointer refers into attempt.position.
    account_.record_entry(attempt.outcome, attempt.position ? &*attempt.position : nullptr,
                          snapshot.day);
    if (attempt.position) open_.push_back(std::move(*attempt.position));
  }

  // Open positions count at their last mark (at entry value before their first), less their
  // entry commissions; exit commissions are not anticipated.
  double marked_equity() const {
    // For example, an entry value of 100 marked at 130 with 2 in entry commissions adds 28.
    double open_gain = 0;
    for (const OpenPosition& position : open_) {
      const double value = position.last_mark ? position.last_mark->value : position.entry_value;
      open_gain += value - position.entry_value - position.entry_commissions;
    }
    return account_.closed_equity + open_gain;
  }

  // Each closed trade's pnl moves closed_equity, which later entries size against.
  void record(Trade trade) {
    account_.closed_equity += trade.pnl;
    result_.trades.push_back(std::move(trade));
  }

  // Held by reference, so spec and config must outlive the Run; run_backtest keeps it local to the
  // call.
  const StrategySpec& spec_;
  const BacktestConfig& config_;
  const RunMinutes minutes_;
  const QuoteDeltas* const deltas_;
  std::vector<OpenPosition> open_;
  BacktestResult result_;
  RunAccount account_;
  bool rule_exit_this_bar_ = false;
  std::optional<double> previous_close_;
};

}  // namespace

std::expected<BacktestResult, BacktestError> run_backtest(const StrategySpec& spec,
                                                          const BacktestConfig& config,
                                                          std::span<const ChainSnapshot> snapshots,
                                                          const QuoteDeltas* deltas) {
  // Yields the RunMinutes used by exits and entry, or the error that ends the call before any bar
  // is visited.
  const auto minutes = check_backtest(spec, snapshots.size());
  if (!minutes) return std::unexpected(minutes.error());
  Run run(spec, config, *minutes, snapshots.size(), deltas);
  for (std::size_t i = 0; i < snapshots.size(); ++i) run.visit_bar(snapshots, i);
  return run.finish(snapshots.back());
}

}  // namespace kestrune
