#pragma once
// One batch of a load's missing days, fetched at once: a plain short-lived thread per day, all
// joined before any result is looked at.

#include <exception>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "app/chain_fetcher.hpp"

namespace kestrune {

using DayResult = std::expected<std::vector<ChainSnapshot>, CommandError>;

// What one day thread leaves behind: the fetch's answer, or the fault it raised.
struct DaySlot {
  std::optional<DayResult> result;
  std::exception_ptr fault;
};

// The body of one day thread; nothing escapes it.
void run_day_job(const ChainFetcher& fetcher, const ChainRequest& day_job, DaySlot& slot) noexcept;

// Starts a thread running `body`; throws std::system_error when the system refuses one.
using ThreadStarter = std::function<std::jthread(std::function<void()> body)>;

std::jthread start_plain_thread(std::function<void()> body);

// One result per job, in job order, once every thread started has ended. A fault in a day
// thread, or a thread the system refused, is rethrown after the joins: the first in job order.
std::vector<DayResult> fan_out_day_jobs(std::span<const ChainRequest> day_jobs,
                                        const ChainFetcher& fetcher,
                                        const ThreadStarter& start_thread = start_plain_thread);

}  // namespace kestrune
