#include "databento/databento_fetcher.hpp"

#include <chrono>
#include <thread>
#include <utility>

#include "databento/databento_get.hpp"
#include "databento/day_records.hpp"
#include "databento/served_request.hpp"
#include "feed/chain_request_check.hpp"
#include "feed/eastern_time.hpp"

namespace kestrune {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// The quotes window runs two minutes past the session's end: a bar's record is stamped at the
// end of its minute.
constexpr std::int64_t kQuotesAfterSession = 120;

// The day's contracts, from local midnight to local midnight; none when there is no data.
std::expected<DayContracts, DatabentoError> fetch_contracts(const DatabentoFetcher& fetcher,
                                                            const ChainRequest& request,
                                                            std::int64_t day, FetchRows& rows) {
  const std::int64_t start = eastern_to_utc(day * kSecondsPerDay);
  const std::int64_t end = eastern_to_utc((day + 1) * kSecondsPerDay);
  auto answer = databento_get(fetcher, request, "definition", start, end);
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (!*answer) return DayContracts{};
  return read_day_contracts(**answer, request, day, rows.reader);
}

// The day's quotes over the session; none when there is no data.
std::expected<void, DatabentoError> fetch_quotes(const DatabentoFetcher& fetcher,
                                                 const ChainRequest& request, std::int64_t day,
                                                 const DayContracts& contracts, FetchRows& rows) {
  const std::int64_t midnight = day * kSecondsPerDay;
  const std::int64_t start = eastern_to_utc(midnight + request.session_start_minute * 60);
  const std::int64_t end =
      eastern_to_utc(midnight + request.session_end_minute * 60 + kQuotesAfterSession);
  auto answer = databento_get(fetcher, request, "cbbo-1m", start, end);
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (!*answer) return {};
  return read_day_quotes(**answer, request, day, contracts, rows);
}

}  // namespace

DatabentoFetcher::DatabentoFetcher(std::string key, std::string base_url, std::string dataset)
    : DatabentoFetcher(std::move(key), std::move(base_url), std::move(dataset), new_http_client(),
                       [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }) {}

DatabentoFetcher::DatabentoFetcher(std::string key, std::string base_url, std::string dataset,
                                   HttpClient client, SleepFor sleep)
    : key_(std::move(key)),
      base_url_(std::move(base_url)),
      dataset_(std::move(dataset)),
      client_(std::move(client)),
      sleep_(std::move(sleep)) {}

Source DatabentoFetcher::pulled_from() const {
  return Source{.vendor = Source::Vendor::databento};
}

std::expected<std::vector<ChainSnapshot>, DatabentoError> DatabentoFetcher::fetch(
    const ChainRequest& request) const {
  if (auto refusal = check_chain_request(request)) {
    return std::unexpected(DatabentoError::request(std::move(*refusal)));
  }
  FetchRows rows;
  for (std::int64_t day = request.start; day <= request.end; ++day) {
    auto contracts = fetch_contracts(*this, request, day, rows);
    if (!contracts) return std::unexpected(std::move(contracts.error()));
    if (contracts->keys.empty()) continue;
    auto quotes = fetch_quotes(*this, request, day, *contracts, rows);
    if (!quotes) return std::unexpected(std::move(quotes.error()));
  }
  return std::move(rows.snapshots);
}

ChainRequest DatabentoFetcher::served_request(const ChainRequest& request) const {
  return databento_served_request(request);
}

std::optional<DatabentoError> DatabentoFetcher::check_missing_days(std::uint64_t) const {
  return std::nullopt;
}

std::uint64_t DatabentoFetcher::parallel_days(const ChainRequest&) const {
  return 1;
}

}  // namespace kestrune
