#pragma once
// One timeseries request to the Databento service, with its retries: up to three waits of
// 0.5, 1.0 and 1.5 s when the service is busy (429, 502, 503, 504), and up to three earlier
// ends when an error detail names the time up to which data exists. Both allowances belong to
// the call and are never refilled.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "databento/databento_error.hpp"
#include "databento/databento_fetcher.hpp"
#include "feed/body_reader.hpp"

namespace kestrune {

// The opened body of a successful answer, none for "no data" (404, 416 or 422 whose detail
// says "no data" or "no records"), or the error. Only `option_root` of the request is used;
// `start` and `end` are UTC seconds.
std::expected<std::optional<BodyReader>, DatabentoError> databento_get(
    const DatabentoFetcher& fetcher, const ChainRequest& request, std::string_view schema,
    std::int64_t start, std::int64_t end);

}  // namespace kestrune
