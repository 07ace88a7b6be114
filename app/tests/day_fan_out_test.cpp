#include "app/day_fan_out.hpp"

#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/tests/scripted_fetcher.hpp"
#include "engine/synth.hpp"

namespace kestrune {
namespace {

using testing::DayScript;
using testing::FetchGate;
using testing::ScriptedFetcher;

// 2024-10-07 (Monday) to 2024-10-10: four trading days of a small hourly market.
constexpr std::int32_t kMonday = 20003;

std::vector<ChainSnapshot> small_market() {
  SynthConfig config;
  config.start_date = kMonday;
  config.sessions = 4;
  config.bar_minutes = 60;
  config.strikes_each_side = 2;
  config.expiries_ahead = 2;
  return generate_synthetic_market(config);
}

std::vector<ChainRequest> day_jobs(std::int32_t first, int count) {
  std::vector<ChainRequest> jobs;
  for (int i = 0; i < count; ++i) {
    ChainRequest job;
    job.option_root = "SPXW";
    job.start = job.end = first + i;
    job.interval_minutes = 60;
    jobs.push_back(job);
  }
  return jobs;
}

std::string fault_text(const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(DayFanOut, AnswersEveryJobInJobOrderEachOnAThreadOfItsOwn) {
  ScriptedFetcher fetcher(small_market());
  // The fetches meet: only possible when all four run at once.
  std::latch meet(4);
  for (int i = 0; i < 4; ++i) fetcher.scripts[kMonday + i].meet = &meet;

  const std::vector<DayResult> results = fan_out_day_jobs(day_jobs(kMonday, 4), fetcher);

  ASSERT_EQ(results.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(results[i].has_value());
    EXPECT_EQ(*results[i], fetcher.market_day(kMonday + i)) << i;
    EXPECT_FALSE(results[i]->empty());
  }
  EXPECT_EQ(fetcher.fetch_threads().size(), 4u);
  EXPECT_FALSE(fetcher.fetch_threads().contains(std::this_thread::get_id()));
}

TEST(DayFanOut, OneDayStillRunsOnAThreadOfItsOwn) {
  ScriptedFetcher fetcher(small_market());
  const std::vector<DayResult> results = fan_out_day_jobs(day_jobs(kMonday, 1), fetcher);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(fetcher.fetch_threads().size(), 1u);
  EXPECT_FALSE(fetcher.fetch_threads().contains(std::this_thread::get_id()));
}

TEST(DayFanOut, AFailedFetchIsAnOrdinaryResultAndTheOthersRunToTheirEnd) {
  ScriptedFetcher fetcher(small_market());
  fetcher.scripts[kMonday].error = CommandError::request("no such day");

  const std::vector<DayResult> results = fan_out_day_jobs(day_jobs(kMonday, 3), fetcher);

  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0], std::unexpected(CommandError::request("no such day")));
  EXPECT_EQ(*results[1], fetcher.market_day(kMonday + 1));
  EXPECT_EQ(*results[2], fetcher.market_day(kMonday + 2));
  EXPECT_EQ(fetcher.finished_fetches(), 3);
}

TEST(DayFanOut, RethrowsTheFirstFaultInJobOrderOnceEveryThreadHasEnded) {
  struct Case {
    std::vector<int> faulting;  // job positions
    int held;                   // a job without a fault, held until the others have thrown
    std::string text;
  };
  const Case cases[] = {
      {{1}, 2, "fetch fault on day 20004"},
      {{1, 2}, 0, "fetch fault on day 20004"},
      {{2, 0}, 1, "fetch fault on day 20003"},
  };
  for (const Case& c : cases) {
    ScriptedFetcher fetcher(small_market());
    for (int position : c.faulting) fetcher.scripts[kMonday + position].fault = true;
    FetchGate gate;
    fetcher.scripts[kMonday + c.held].gate = &gate;
    std::jthread opener([&] {
      gate.wait_until_reached();
      fetcher.wait_until_finished(static_cast<int>(c.faulting.size()));
      gate.open();
    });

    std::exception_ptr fault;
    try {
      fan_out_day_jobs(day_jobs(kMonday, 3), fetcher);
    } catch (...) {
      fault = std::current_exception();
    }

    ASSERT_TRUE(fault) << c.text;
    EXPECT_EQ(fault_text(fault), c.text);
    EXPECT_EQ(fetcher.finished_fetches(), 3) << c.text;
  }
}

TEST(DayFanOut, ARefusedThreadIsAFaultRaisedAfterTheStartedThreadsEnded) {
  ScriptedFetcher fetcher(small_market());
  // The first day is held until the second thread has been refused.
  FetchGate gate;
  fetcher.scripts[kMonday].gate = &gate;
  std::latch refused(1);
  std::jthread opener([&] {
    gate.wait_until_reached();
    refused.wait();
    gate.open();
  });
  int started = 0;
  const ThreadStarter refuse_second = [&](std::function<void()> body) {
    if (++started == 2) {
      refused.count_down();
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return start_plain_thread(std::move(body));
  };

  EXPECT_THROW(fan_out_day_jobs(day_jobs(kMonday, 3), fetcher, refuse_second), std::system_error);
  EXPECT_EQ(fetcher.finished_fetches(), 1);
  EXPECT_EQ(fetcher.fetched_days(), std::vector<std::int32_t>{kMonday});
}

}  // namespace
}  // namespace kestrune
