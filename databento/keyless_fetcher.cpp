#include "databento/keyless_fetcher.hpp"

#include <charconv>
#include <string>

#include "databento/served_request.hpp"

namespace kestrune {
namespace {

DatabentoError keyless_refusal(std::uint64_t days, bool one_day) {
  std::string text = "no Databento API key is saved on this machine, and ";
  char digits[24];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, days).ptr);
  text += one_day ? " day" : " days";
  text += " of this window are not in the cache";
  return DatabentoError::request(std::move(text));
}

}  // namespace

Source KeylessFetcher::pulled_from() const {
  return Source{.vendor = Source::Vendor::databento};
}

std::expected<std::vector<ChainSnapshot>, DatabentoError> KeylessFetcher::fetch(
    const ChainRequest& request) const {
  const std::int64_t days = std::int64_t{request.end} - request.start + 1;
  return std::unexpected(keyless_refusal(days > 0 ? static_cast<std::uint64_t>(days) : 0,
                                         request.end == request.start));
}

ChainRequest KeylessFetcher::served_request(const ChainRequest& request) const {
  return databento_served_request(request);
}

std::optional<DatabentoError> KeylessFetcher::check_missing_days(std::uint64_t missing_days) const {
  return keyless_refusal(missing_days, missing_days == 1);
}

std::uint64_t KeylessFetcher::parallel_days(const ChainRequest&) const {
  return 1;
}

}  // namespace kestrune
