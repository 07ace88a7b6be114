#pragma once
// The form body of one timeseries request: nine fields in the service's order, each value
// percent-encoded byte by byte.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrune {

struct TimeseriesQuery {
  std::string_view dataset;      // "OPRA.PILLAR"
  std::string_view option_root;  // sent as "{root}.OPT", the parent symbol of its options
  std::string_view schema;       // "definition" or "cbbo-1m"
  std::int64_t start = 0;        // UTC seconds
  std::int64_t end = 0;          // UTC seconds
};

std::string timeseries_form(const TimeseriesQuery& query);

}  // namespace kestrune
