/*
 * Runs several strategies' back-tests in one pass over the snapshots, sharing their positions
 * through a book. At each bar every run in turn judges its open positions on the book's shared
 * mark, closes those its rules close, and may then open a position that the book builds once per
 * bar and contract count. After all runs have met the bar, end_bar commits marks as last marks and
 * frees positions that no run holds. Positions are referred to by index ids, and holder counts
 * decide when one is freed. At the end each run closes what it still holds at the last snapshot
 * and returns its folded statistics.
 */
#include "engine/joint_backtests.hpp"

#include <bit>
#include <deque>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/backtest_stats.hpp"
#include "engine/entry.hpp"
#include "engine/exits.hpp"
#include "engine/run_account.hpp"
#include "engine/run_rules.hpp"

namespace kestrune {
namespace {

using PositionId = std::uint32_t;
// Never a real id, because add refuses to grow the book to this size.
constexpr PositionId kNoPosition = std::numeric_limits<PositionId>::max();
constexpr std::size_t kNoBar = std::numeric_limits<std::size_t>::max();

std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
  return (hash ^ value) * 0x100000001b3ULL + (hash >> 29);
}

// A position with the runs that hold it. Every holder opened it at the same bar and has held it
// at every bar since, so they all see the same marks, hints and last mark.
struct SharedPosition {
  OpenPosition position;
  // end_bar frees the position once this count is zero.
  std::uint32_t holders = 0;
  // The bar `mark` was taken at, or kNoBar; this keeps each position to at most one mark per bar.
  std::size_t marked_at = kNoBar;
  BarMark mark;
  // Computed once, in finish, and shared by every holder.
  std::optional<EndOfDataMark> end;
};

// The positions of one walk: each built once, marked once a bar, freed when no run holds it.
class PositionBook {
 public:
  PositionBook(const StrategySpec& shape, const BacktestConfig& config,
               std::span<const ChainSnapshot> snapshots, const QuoteDeltas* deltas)
      : shape_(shape), config_(config), snapshots_(snapshots), deltas_(deltas) {}

  // The position opened at `bar` for `contracts` contracts, built on first ask; none when the
  // legs cannot be chosen there or the position cannot be built.
  PositionId entry_position(std::size_t bar, std::uint32_t contracts) {
    if (!has_entry_legs(bar)) return kNoPosition;
    // Runs asking for the same contract count at the same bar share one position; a failed build
    // is cached as kNoPosition, so it is not retried.
    for (const auto& [count, id] : built_) {
      if (count == contracts) return id;
    }
    std::optional<OpenPosition> position =
        build_position(shape_, config_, snapshots_[bar], *quotes_, contracts);
    const PositionId id = position ? add(std::move(*position)) : kNoPosition;
    built_.emplace_back(contracts, id);
    return id;
  }

  // Whether the legs can be chosen at `bar`; a bar where they cannot opens nothing.
  bool has_entry_legs(std::size_t bar) {
    // Entry quotes are read once per bar; a new bar also clears the built list, whose positions
    // belong to the old bar.
    if (entry_bar_ != bar) {
      entry_bar_ = bar;
      quotes_ = entry_quotes(shape_, snapshots_[bar], deltas_);
      built_.clear();
    }
    return quotes_.has_value();
  }

  const OpenPosition& position(PositionId id) const { return positions_[id].position; }
  void hold(PositionId id) { ++positions_[id].holders; }
  void release(PositionId id) { --positions_[id].holders; }

  const BarMark& mark(PositionId id, std::size_t bar, const BarContext& context) {
    SharedPosition& shared = positions_[id];
    // The first run to ask at a bar marks the position and updates its hints; later runs get the
    // cached mark.
    if (shared.marked_at != bar) {
      shared.mark =
          mark_at_bar(shared.position.legs, shared.position.quote_hints, config_, context);
      shared.marked_at = bar;
    }
    return shared.mark;
  }

  // What a held position adds to the equity at `bar`, after the exits: this bar's value when it
  // was marked and stayed open, else its last mark's, else its entry value.
  double held_value(PositionId id, std::size_t bar) const {
    const SharedPosition& shared = positions_[id];
    // Without a quoted mark at this bar, the last committed mark stands, or the entry value if
    // there is none.
    if (shared.marked_at == bar && shared.mark.quoted) return shared.mark.value;
    const OpenPosition& position = shared.position;
    return position.last_mark ? position.last_mark->value : position.entry_value;
  }

  const EndOfDataMark& end_of_data(PositionId id, const ChainSnapshot& last, double settle_spot) {
    SharedPosition& shared = positions_[id];
    if (!shared.end) shared.end = end_of_data_mark(shared.position, config_, last, settle_spot);
    return *shared.end;
  }

  // After every run has met the bar: positions still held that were marked here keep the mark
  // as their last mark; positions no run holds are freed.
  void end_bar(std::size_t bar) {
    const ChainSnapshot& snapshot = snapshots_[bar];
    // Unheld positions are swap-removed from live_, so i is not advanced after a removal.
    for (std::size_t i = 0; i < live_.size();) {
      const PositionId id = live_[i];
      SharedPosition& shared = positions_[id];
      if (shared.holders == 0) {
        // Resetting drops the old legs and cached marks before the id is reused.
        shared = SharedPosition{};
        free_.push_back(id);
        live_[i] = live_.back();
        live_.pop_back();
        continue;
      }
      if (shared.marked_at == bar && shared.mark.quoted) {
        // The mark is committed only here, after every run has met the bar, so each run judged
        // against the same earlier last mark; marked_at resets so held_value does not read the
        // moved-from prices.
        shared.position.last_mark = LastMark{std::move(shared.mark.mark.prices), snapshot.day,
                                             snapshot.minute, shared.mark.value};
        shared.marked_at = kNoBar;
      }
      ++i;
    }
  }

 private:
  PositionId add(OpenPosition position) {
    PositionId id = 0;
    if (free_.empty()) {
      if (positions_.size() >= kNoPosition) throw std::length_error("too many open positions");
      id = static_cast<PositionId>(positions_.size());
      // A deque keeps earlier positions in place as it grows, so references and pointers from
      // position() stay valid while more positions are built.
      positions_.emplace_back();
    } else {
      id = free_.back();
      free_.pop_back();
    }
    positions_[id].position = std::move(position);
    live_.push_back(id);
    return id;
  }

  const StrategySpec& shape_;
  const BacktestConfig& config_;
  std::span<const ChainSnapshot> snapshots_;
  const QuoteDeltas* deltas_;
  std::deque<SharedPosition> positions_;
  std::vector<PositionId> free_;
  std::vector<PositionId> live_;
  std::size_t entry_bar_ = kNoBar;
  std::optional<std::vector<const OptionQuote*>> quotes_;
  std::vector<std::pair<std::uint32_t, PositionId>> built_;
};

// One strategy's run: its state between bars, as run_backtest keeps it, with its open positions
// in the book and only its statistics kept.
class JointRun {
 public:
  JointRun(const StrategySpec& spec, const BacktestConfig& config, RunMinutes minutes)
      : spec_(spec),
        config_(config),
        minutes_(minutes),
        account_(config.starting_capital),
        fold_(config.starting_capital) {}

  void visit_bar(std::size_t bar, const BarContext& context, PositionBook& book) {
    // Set when a rule closes a position here; entry_eligible receives it together with the open
    // count and the last entry day.
    bool rule_exit_this_bar = false;
    const ExitRules rules{spec_.exit, minutes_.exit};
    // p advances only when a position stays; erasing shifts the next position into slot p.
    for (std::size_t p = 0; p < open_.size();) {
      const PositionId id = open_[p];
      const OpenPosition& position = book.position(id);
      const ExitVerdict verdict =
          judge_exit(book.mark(id, bar, context), position, rules, config_, context);
      if (verdict.outcome != ExitOutcome::closes) {
        ++p;
        continue;
      }
      open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(p));
      account_.margin_in_use -= position.margin;
      if (is_rule_exit(verdict.reason)) rule_exit_this_bar = true;
      record(trade_pnl(position, verdict.exit_value, verdict.exit_commissions));
      // Dropping the hold lets end_bar free the position once no run holds it.
      book.release(id);
    }
    const ChainSnapshot& snapshot = context.snapshot;
    if (entry_eligible(spec_, minutes_, snapshot,
                       {open_.size(), account_.last_entry_day, rule_exit_this_bar})) {
      attempt(bar, snapshot, book);
    } else {
      account_.record_no_attempt();
    }
    // Each held position counts at its current value less its entry value and entry commissions;
    // exit commissions are left out.
    double open_gain = 0;
    for (const PositionId id : open_) {
      const OpenPosition& position = book.position(id);
      open_gain += book.held_value(id, bar) - position.entry_value - position.entry_commissions;
    }
    // Points are folded one bar late, so finish can rewrite the last point's equity after the
    // end-of-data closes.
    if (pending_) fold_.add_equity(*pending_);
    pending_ = EquityPoint{{snapshot.day, snapshot.minute}, account_.closed_equity + open_gain};
  }

  BacktestStats finish(const ChainSnapshot& last, double settle_spot, PositionBook& book) {
    for (const PositionId id : open_) {
      const EndOfDataMark& end = book.end_of_data(id, last, settle_spot);
      record(trade_pnl(book.position(id), end.value, end.exit_commissions));
      book.release(id);
    }
    open_.clear();
    // Every visit_bar sets pending_, and snapshots is not empty, so a point exists; with nothing
    // left open, its equity is the closed equity.
    pending_->equity = account_.closed_equity;
    fold_.add_equity(*pending_);
    return fold_.finish(account_.max_margin_used, account_.skipped_entries);
  }

 private:
  void attempt(std::size_t bar, const ChainSnapshot& snapshot, PositionBook& book) {
    EntryChoice choice{EntryOutcome::not_opened};
    PositionId opened = kNoPosition;
    // A bar without entry legs records not_opened without asking for a size.
    if (book.has_entry_legs(bar)) {
      // `opened` keeps the id from the latest build call.
      const auto build = [&](std::uint32_t contracts) -> const OpenPosition* {
        opened = book.entry_position(bar, contracts);
        return opened == kNoPosition ? nullptr : &book.position(opened);
      };
      choice = size_and_check_entry(spec_, account_.closed_equity, account_.margin_in_use, build);
    }
    account_.record_entry(choice.outcome, choice.position, snapshot.day);
    if (choice.outcome == EntryOutcome::opened) {
      // Only an opened entry holds its position; positions built for other counts stay unheld, and
      // end_bar frees them.
      book.hold(opened);
      open_.push_back(opened);
    }
  }

  void record(double pnl) {
    account_.closed_equity += pnl;
    fold_.add_trade(pnl);
  }

  const StrategySpec& spec_;
  const BacktestConfig& config_;
  RunMinutes minutes_;
  std::vector<PositionId> open_;
  RunAccount account_;
  StatsFold fold_;
  std::optional<EquityPoint> pending_;
};

}  // namespace

bool builds_same_positions(const StrategySpec& a, const StrategySpec& b) {
  return a.legs == b.legs && a.entry.dte == b.entry.dte;
}

std::uint64_t position_shape_hash(const StrategySpec& spec) {
  // Seeded with the entry DTE, then each leg's fields are folded in leg order, so reordering the
  // legs changes the hash.
  std::uint64_t hash = mix(0xcbf29ce484222325ULL, spec.entry.dte);
  for (const LegSpec& leg : spec.legs) {
    hash = mix(hash, static_cast<std::uint64_t>(leg.option_type));
    hash = mix(hash, static_cast<std::uint64_t>(leg.side));
    hash = mix(hash, leg.quantity);
    hash = mix(hash, static_cast<std::uint64_t>(leg.strike.mode));
    // +0.0 for -0.0, so values that compare equal hash alike.
    hash = mix(hash, std::bit_cast<std::uint64_t>(leg.strike.value + 0.0));
    // Adding one keeps an override of 0 apart from no override.
    hash = mix(hash, leg.dte_override ? std::uint64_t{*leg.dte_override} + 1 : 0);
  }
  return hash;
}

std::vector<BacktestStats> joint_backtest_stats(std::span<const StrategySpec* const> specs,
                                                const BacktestConfig& config,
                                                std::span<const ChainSnapshot> snapshots,
                                                const QuoteDeltas* deltas) {
  std::vector<JointRun> runs;
  runs.reserve(specs.size());
  for (const StrategySpec* spec : specs) {
    const auto minutes = check_backtest(*spec, snapshots.size());
    // Each spec must pass the same checks a lone run would, and its checked minutes go to its run.
    if (!minutes) throw std::invalid_argument("a joint back-test was given a refused strategy");
    runs.emplace_back(*spec, config, *minutes);
  }
  std::vector<BacktestStats> stats;
  // This comes after the checks; the book needs a first spec for its shape.
  if (specs.empty()) return stats;
  // The first spec's legs and DTE stand for all the specs, since every one builds the same
  // positions.
  PositionBook book(*specs.front(), config, snapshots, deltas);
  std::optional<double> previous_close;
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    const ChainSnapshot& snapshot = snapshots[i];
    // At each change of day, the previous day's last spot becomes the settle spot; until the first
    // change the bar's own spot is used.
    if (i > 0 && snapshots[i - 1].day != snapshot.day) previous_close = snapshots[i - 1].spot;
    const bool has_next = i + 1 < snapshots.size();
    const BarContext context{snapshot, has_next, has_next ? snapshots[i + 1].day : 0,
                             previous_close.value_or(snapshot.spot)};
    // Every run visits the bar before end_bar commits marks and frees positions.
    for (JointRun& run : runs) run.visit_bar(i, context, book);
    book.end_bar(i);
  }
  const ChainSnapshot& last = snapshots.back();
  // Legs settled after the last bar use the previous day's last spot, or the last spot when the
  // list spans one day.
  const double settle_spot = previous_close.value_or(last.spot);
  stats.reserve(runs.size());
  for (JointRun& run : runs) stats.push_back(run.finish(last, settle_spot, book));
  return stats;
}

}  // namespace kestrune
