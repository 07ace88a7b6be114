#include "engine/solve_ahead.hpp"

#include <algorithm>

#include "engine/entry.hpp"

namespace kestrune {
namespace {

// How far ahead of the run the helpers go, in bars: enough to keep every core busy when the run
// attempts an entry at every bar, little waste when it attempts few.
constexpr std::size_t kBarsAhead = 64;
// The run wakes sleeping helpers once every so many bars.
constexpr std::size_t kWakeEvery = 16;

}  // namespace

SolveAhead::SolveAhead(const StrategySpec& spec, std::span<const ChainSnapshot> snapshots,
                       EntryWindow window, std::size_t helpers)
    : spec_(spec), snapshots_(snapshots), window_(window), helpers_(helpers) {}

SolveAhead::~SolveAhead() {
  stop();
}

const QuoteDeltas* SolveAhead::deltas() const {
  return deltas_ ? &*deltas_ : nullptr;
}

bool SolveAhead::has_work(const StrategySpec& spec) {
  return std::ranges::any_of(
      spec.legs, [](const LegSpec& leg) { return leg.strike.mode == StrikeMode::delta; });
}

void SolveAhead::reached(std::size_t bar) {
  reached_.store(bar, std::memory_order_relaxed);
  if (bar % kWakeEvery == 0 && streak_through_.load(std::memory_order_relaxed) >= bar) wake();
}

void SolveAhead::attempted(std::size_t bar) {
  streak_ = last_attempt_ == bar ? streak_ + 1 : 1;
  last_attempt_ = bar + 1;
  if (streak_ < 2) return;
  const bool helpers_idle = streak_through_.load(std::memory_order_relaxed) < bar;
  streak_through_.store(bar + 1, std::memory_order_relaxed);
  if (threads_.empty()) {
    start();
  } else if (helpers_idle) {
    wake();
  }
}

// Threads are started only for a run that needs them: starting and joining them costs more than
// a run that attempts once a day takes.
void SolveAhead::start() {
  deltas_.emplace(snapshots_);
  threads_.reserve(helpers_);
  try {
    for (std::size_t h = 0; h < helpers_; ++h) threads_.emplace_back([this] { help(); });
  } catch (...) {
    stop();
    throw;
  }
}

void SolveAhead::finish() {
  stop();
  const std::lock_guard lock(failure_mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

void SolveAhead::wake() {
  epoch_.fetch_add(1, std::memory_order_relaxed);
  epoch_.notify_all();
}

void SolveAhead::stop() {
  stopped_.store(true, std::memory_order_relaxed);
  wake();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

// Within reach of the run, which attempted entries at its previous bars.
bool SolveAhead::may_solve(std::size_t bar, std::size_t at) const {
  const std::size_t streak_through = streak_through_.load(std::memory_order_relaxed);
  return bar <= at + kBarsAhead && streak_through != 0 && streak_through >= at;
}

// Bars are handed out in order; a bar the run has already passed is skipped.
void SolveAhead::help() {
  try {
    while (!stopped_.load(std::memory_order_relaxed)) {
      const std::size_t at = reached_.load(std::memory_order_relaxed);
      std::size_t bar = next_.load(std::memory_order_relaxed);
      if (bar < at) {
        next_.compare_exchange_weak(bar, at, std::memory_order_relaxed);
        continue;
      }
      if (bar >= snapshots_.size()) return;
      if (!may_solve(bar, at)) {
        wait_for_run(bar);
        continue;
      }
      if (next_.compare_exchange_weak(bar, bar + 1, std::memory_order_relaxed)) solve_bar(bar);
    }
  } catch (...) {
    // The run goes on solving for itself; the failure reaches it at finish.
    const std::lock_guard lock(failure_mutex_);
    if (!failure_) failure_ = std::current_exception();
  }
}

// A change of the epoch after `seen` was read ends the wait at once, so no wake is missed.
void SolveAhead::wait_for_run(std::size_t bar) {
  const std::uint32_t seen = epoch_.load(std::memory_order_relaxed);
  if (stopped_.load(std::memory_order_relaxed)) return;
  if (may_solve(bar, reached_.load(std::memory_order_relaxed))) return;
  epoch_.wait(seen, std::memory_order_relaxed);
}

void SolveAhead::solve_bar(std::size_t bar) {
  const ChainSnapshot& snapshot = snapshots_[bar];
  if (snapshot.minute < window_.entry) return;
  if (window_.exit && snapshot.minute >= *window_.exit) return;
  for (const LegSpec& leg : spec_.legs) {
    if (const auto group = delta_group(spec_, leg, snapshot)) {
      deltas_->solve_group(snapshot, group->expiry, group->right, group->years_to_expiry);
    }
  }
}

}  // namespace kestrune
