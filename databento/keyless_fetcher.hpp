#pragma once
// The Databento source when no key is saved: it fetches nothing and refuses any load that
// needs the service, saying how many days the cache lacks.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "databento/databento_error.hpp"
#include "engine/chain.hpp"
#include "engine/chain_request.hpp"
#include "engine/source.hpp"

namespace kestrune {

class KeylessFetcher {
 public:
  Source pulled_from() const;
  // Always the refusal, counting the request's days.
  std::expected<std::vector<ChainSnapshot>, DatabentoError> fetch(
      const ChainRequest& request) const;
  ChainRequest served_request(const ChainRequest& request) const;
  // Always the refusal, counting `missing_days`.
  std::optional<DatabentoError> check_missing_days(std::uint64_t missing_days) const;
  std::uint64_t parallel_days(const ChainRequest& served) const;
};

}  // namespace kestrune
