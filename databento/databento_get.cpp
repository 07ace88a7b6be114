#include "databento/databento_get.hpp"

#include <chrono>
#include <string>
#include <utility>

#include "databento/error_detail.hpp"
#include "databento/record.hpp"
#include "databento/timeseries_form.hpp"
#include "databento/utc_timestamp.hpp"

namespace kestrune {
namespace {

constexpr int kBusyRetries = 3;
constexpr int kEndAdjustments = 3;
constexpr std::chrono::milliseconds kBusyStep{500};
constexpr std::string_view kStampShape = "DDDD-DD-DD?DD:DD:DD";

bool is_busy(std::uint16_t status) {
  return status == 429 || status == 502 || status == 503 || status == 504;
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool says_no_data(std::uint16_t status, std::string_view body) {
  if (status != 404 && status != 416 && status != 422) return false;
  const auto reported = reported_from_json(body);
  if (!reported || !reported->detail) return false;
  const std::string detail = ascii_lower(*reported->detail);
  return detail.find("no data") != std::string::npos ||
         detail.find("no records") != std::string::npos;
}

bool fits_stamp_shape(std::string_view text) {
  for (std::size_t i = 0; i < kStampShape.size(); ++i) {
    const char c = text[i];
    switch (kStampShape[i]) {
      case 'D':
        if (c < '0' || c > '9') return false;
        break;
      case '?':
        if (c != ' ' && c != 'T') return false;
        break;
      default:
        if (c != kStampShape[i]) return false;
    }
  }
  return true;
}

// The first date and time stamp of a detail, with its separator made a "T".
std::optional<std::string> first_stamp(std::string_view detail) {
  for (std::size_t at = 0; at + kStampShape.size() <= detail.size(); ++at) {
    if (fits_stamp_shape(detail.substr(at))) {
      std::string stamp(detail.substr(at, kStampShape.size()));
      stamp[10] = 'T';
      return stamp;
    }
  }
  return std::nullopt;
}

DatabentoError unreachable(HttpFailure failure) {
  return DatabentoError::unreachable(std::move(failure.url), std::move(failure.cause));
}

}  // namespace

std::expected<std::optional<BodyReader>, DatabentoError> databento_get(
    const DatabentoFetcher& fetcher, const ChainRequest& request, std::string_view schema,
    std::int64_t start, std::int64_t end) {
  std::string url = fetcher.base_url();
  url += "/v0/timeseries.get_range";
  int busy_retries_used = 0;
  int end_adjustments_used = 0;
  for (;;) {
    HttpRequest http;
    http.url = url;
    http.form = timeseries_form({fetcher.dataset(), request.option_root, schema, start, end});
    http.basic_user = fetcher.key();
    auto response = send_http_request(fetcher.client(), std::move(http));
    if (!response) return std::unexpected(unreachable(std::move(response.error())));
    const std::uint16_t status = response->status;
    if (status >= 200 && status <= 299) {
      auto body = open_body(std::move(*response));
      if (!body) return std::unexpected(unreachable(std::move(body.error())));
      return std::optional<BodyReader>(std::move(*body));
    }
    auto text = read_body_text(std::move(*response), kRefusalTextLimit);
    if (!text) return std::unexpected(unreachable(std::move(text.error())));
    if (says_no_data(status, *text)) return std::optional<BodyReader>();
    if (is_busy(status) && busy_retries_used < kBusyRetries) {
      ++busy_retries_used;
      fetcher.sleep()(busy_retries_used * kBusyStep);
      continue;
    }
    std::string detail = databento_error_detail(*text);
    if (const auto stamp = first_stamp(detail)) {
      const bool adjustment_left = end_adjustments_used < kEndAdjustments;
      if (adjustment_left) ++end_adjustments_used;
      const auto t = parse_utc_timestamp(*stamp);
      if (t && adjustment_left && start < *t - 1 && *t - 1 < end) {
        end = *t - 1;
        continue;
      }
    }
    return std::unexpected(DatabentoError::api(status, std::move(detail)));
  }
}

}  // namespace kestrune
