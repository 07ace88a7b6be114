// The reader places every row of a day file in its minute's snapshot whatever order the file
// lists its minutes in, and keeps the rows of one minute in file order. Each case is checked
// against a plain construction: the kept rows stably sorted by minute.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "store/read_cached_days.hpp"
#include "store/tests/day_file_fixture.hpp"

namespace kestrune::day_row_placement {
namespace {

using testing::day_file_bytes;
using testing::day_meta;
using testing::day_path;
using testing::put_day_file;
using testing::StoredRow;

constexpr std::int32_t kDay = 19797;

// Every contract of a small chain in every listed minute, contract by contract as our writer
// lays rows out; each row's bid tells it apart and each minute's spot differs per row.
std::vector<StoredRow> contract_major(const std::vector<std::int32_t>& minutes) {
  std::vector<StoredRow> rows;
  for (const std::int32_t expiry : {kDay, kDay + 2, kDay + 9}) {
    for (const double strike : {4990.0, 5000.0, 5010.0}) {
      for (const bool call : {false, true}) {
        for (const std::int32_t minute : minutes) {
          const auto id = static_cast<double>(rows.size());
          rows.push_back({minute, expiry, strike, call, 100 + id, 5, 5000 + id});
        }
      }
    }
  }
  return rows;
}

std::vector<std::int32_t> minute_range(std::int32_t first, std::int32_t last) {
  std::vector<std::int32_t> minutes;
  for (std::int32_t m = first; m <= last; ++m) minutes.push_back(m);
  return minutes;
}

std::vector<StoredRow> by_minute(std::vector<StoredRow> rows, bool descending) {
  std::stable_sort(rows.begin(), rows.end(), [&](const StoredRow& a, const StoredRow& b) {
    return descending ? a.minute > b.minute : a.minute < b.minute;
  });
  return rows;
}

std::vector<StoredRow> shuffled(std::vector<StoredRow> rows, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::shuffle(rows.begin(), rows.end(), random);
  return rows;
}

// The same rows again, so every minute lists each contract twice: duplicates stay.
std::vector<StoredRow> twice(std::vector<StoredRow> rows) {
  const std::size_t n = rows.size();
  for (std::size_t i = 0; i < n; ++i) {
    StoredRow again = rows[i];
    again.bid += 1000;
    again.spot += 1000;
    rows.push_back(again);
  }
  return rows;
}

// What the reader must answer for `rows` read with `asked` from a file of `scale`.
std::vector<ChainSnapshot> expected_day(std::vector<StoredRow> rows, const DayReadRequest& asked,
                                        std::optional<std::int32_t> scale) {
  std::erase_if(rows, [&](const StoredRow& r) {
    return r.minute < asked.session_start_minute || r.minute > asked.session_end_minute ||
           r.expiry > kDay + static_cast<std::int32_t>(asked.max_dte) ||
           (asked.thin && (r.minute - asked.session_start_minute) % asked.interval != 0);
  });
  rows = by_minute(std::move(rows), false);
  std::vector<ChainSnapshot> day;
  for (const StoredRow& r : rows) {
    if (day.empty() || day.back().minute != r.minute) {
      ChainSnapshot& s = day.emplace_back();
      s.day = kDay;
      s.minute = static_cast<std::uint16_t>(r.minute);
      s.spot = r.spot;
      s.rate = asked.rate;
      s.dividend_yield = asked.dividend_yield;
    }
    const double bid = scale ? r.bid / *scale : r.bid;
    const double ask = scale ? (r.bid + r.ask) / *scale : r.ask;
    day.back().quotes.push_back(
        {r.strike, bid, ask, r.expiry, r.call ? OptionType::call : OptionType::put});
  }
  return day;
}

DayReadRequest whole_session() {
  DayReadRequest asked;
  asked.max_dte = 30;
  asked.session_start_minute = 570;
  asked.session_end_minute = 960;
  asked.rate = 0.05;
  asked.dividend_yield = 0.013;
  return asked;
}

// The file's own coverage: nothing is cut.
DayReadRequest whole_day() {
  DayReadRequest asked = whole_session();
  asked.session_start_minute = 0;
  asked.session_end_minute = 1439;
  return asked;
}

// Reads narrower than the file: a later session start, an earlier end, a nearer horizon and
// a coarser grid, so rows are skipped on the way.
DayReadRequest cut_and_thinned() {
  DayReadRequest asked = whole_session();
  asked.max_dte = 5;
  asked.session_start_minute = 572;
  asked.session_end_minute = 958;
  asked.thin = true;
  asked.interval = 3;
  return asked;
}

TEST(DayRowPlacement, AnyMinuteOrderReadsAsAStableSortByMinute) {
  const std::vector<StoredRow> session = contract_major(minute_range(570, 960));
  const std::vector<StoredRow> few = contract_major({600, 601, 605});
  const struct {
    std::string name;
    std::vector<StoredRow> rows;
  } orders[] = {
      {"contract by contract, minutes interleaved", session},
      {"ascending minutes", by_minute(session, false)},
      {"descending minutes", by_minute(session, true)},
      {"shuffled", shuffled(session, 1)},
      {"shuffled again", shuffled(session, 2)},
      {"shuffled, few minutes", shuffled(few, 3)},
      {"every minute twice", twice(few)},
      {"every minute twice, shuffled", shuffled(twice(few), 4)},
      {"a single minute", contract_major({700})},
      {"a single minute twice, descending", by_minute(twice(contract_major({700})), true)},
      {"the first and last minutes of the day", shuffled(contract_major({0, 1439}), 5)},
      {"an empty day", {}},
  };
  const struct {
    std::string name;
    DayReadRequest asked;
  } requests[] = {
      {"the session", whole_session()},
      {"the whole day", whole_day()},
      {"cut and thinned", cut_and_thinned()},
  };
  for (const auto& order : orders) {
    for (const std::optional<std::int32_t> scale : {std::optional<std::int32_t>{100}, {}}) {
      testing::TempFolder data_dir;
      const auto path = day_path(data_dir, kDay);
      put_day_file(path,
                   day_file_bytes(day_meta(kDay, {kDay + 30, 0, 1439}, order.rows.size(), scale),
                                  order.rows));
      for (const auto& r : requests) {
        const std::string what = order.name + ", " + r.name + (scale ? ", scaled" : ", floats");
        const auto days = read_cached_days({{kDay, path}}, r.asked);
        ASSERT_TRUE(days) << what << ": " << days.error().cause;
        ASSERT_TRUE(days->unserved.empty()) << what;
        EXPECT_EQ(days->days.at(0), expected_day(order.rows, r.asked, scale)) << what;
      }
    }
  }
}

}  // namespace
}  // namespace kestrune::day_row_placement
