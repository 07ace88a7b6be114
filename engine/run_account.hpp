#pragma once
// The account a back-test keeps between bars, updated the same way by a run alone and by runs
// walked together.

#include <cstdint>
#include <optional>

#include "engine/entry.hpp"

namespace kestrune {

struct RunAccount {
  explicit RunAccount(double starting_capital) : closed_equity(starting_capital) {}

  double closed_equity;
  double margin_in_use = 0;
  double max_margin_used = 0;
  std::uint64_t skipped_entries = 0;
  // Refusals for capital at consecutive attempts count as one skipped entry.
  bool refusing = false;
  std::optional<std::int32_t> last_entry_day;

  // After an entry attempt at `day`; `opened` is the position when the outcome is opened.
  void record_entry(EntryOutcome outcome, const OpenPosition* opened, std::int32_t day);
  // A bar without an attempt ends a run of refusals.
  void record_no_attempt() { refusing = false; }
};

}  // namespace kestrune
