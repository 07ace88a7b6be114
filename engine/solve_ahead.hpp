#pragma once
// Threads that solve, a few bars ahead of one run, the delta groups its entry attempts may ask
// for. The run reads the same memo, so its answer does not change; it only waits less.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "engine/chain.hpp"
#include "engine/quote_deltas.hpp"
#include "engine/strategy.hpp"

namespace kestrune {

// The minutes of a day at which the run may attempt an entry: from `entry` on, before `exit`.
struct EntryWindow {
  std::uint16_t entry = 0;
  std::optional<std::uint16_t> exit;
};

class SolveAhead {
 public:
  // Up to `helpers` threads over `snapshots`, started with the memo they fill when the run
  // first attempts entries at two bars in a row.
  SolveAhead(const StrategySpec& spec, std::span<const ChainSnapshot> snapshots, EntryWindow window,
             std::size_t helpers);
  SolveAhead(const SolveAhead&) = delete;
  SolveAhead& operator=(const SolveAhead&) = delete;
  // Stops and joins the helpers.
  ~SolveAhead();

  // The run is at bar `bar`; the helpers work from there to a few bars ahead.
  void reached(std::size_t bar);
  // The run made an entry attempt at bar `bar`. Helpers work only once the run has attempted at
  // two bars in a row, and until it passes a bar without one: a run that attempts once a day
  // would leave their work unread.
  void attempted(std::size_t bar);
  // Stops and joins the helpers, then rethrows the first exception one of them met.
  void finish();

  // The memo the helpers fill, for the run to read; none before they start (a run alone has no
  // use for one: it solves each group once anyway).
  const QuoteDeltas* deltas() const;

  // Whether any leg of `spec` is chosen by delta, so that helpers have something to solve.
  static bool has_work(const StrategySpec& spec);

 private:
  void start();
  void help();
  void solve_bar(std::size_t bar);
  bool may_solve(std::size_t bar, std::size_t at) const;
  void wait_for_run(std::size_t bar);
  void wake();
  void stop();

  const StrategySpec& spec_;
  std::span<const ChainSnapshot> snapshots_;
  std::optional<QuoteDeltas> deltas_;
  EntryWindow window_;
  std::size_t helpers_;
  std::atomic<std::size_t> reached_{0};
  std::atomic<std::size_t> next_{0};
  // The last bar of a run of attempts at two bars or more, + 1; 0 for none. Written by the run.
  std::atomic<std::size_t> streak_through_{0};
  std::size_t last_attempt_ = 0;  // + 1; 0 for none. The run's own.
  std::size_t streak_ = 0;        // attempts at consecutive bars up to last_attempt_
  // Bumped every few bars of the run and at the stop; helpers too far ahead sleep on it.
  std::atomic<std::uint32_t> epoch_{0};
  std::atomic<bool> stopped_{false};
  std::mutex failure_mutex_;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

}  // namespace kestrune
