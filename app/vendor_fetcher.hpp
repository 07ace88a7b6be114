#pragma once
// A vendor's data source as the chain loader's ChainFetcher: the vendor class answers its own
// errors, which reach the loader unchanged as kind theta (Terminal) or databento.

#include <cstdint>
#include <expected>
#include <utility>
#include <vector>

#include "app/chain_fetcher.hpp"
#include "app/command_error.hpp"

namespace kestrune {

inline CommandError vendor_command_error(TerminalError error) {
  return CommandError::theta(std::move(error));
}

inline CommandError vendor_command_error(DatabentoError error) {
  return CommandError::databento(std::move(error));
}

// `Vendor` is ThetaFetcher, DatabentoFetcher or KeylessFetcher.
template <class Vendor>
class VendorFetcher final : public ChainFetcher {
 public:
  explicit VendorFetcher(Vendor vendor) : vendor_(std::move(vendor)) {}

  Source pulled_from() const override { return vendor_.pulled_from(); }

  std::expected<std::vector<ChainSnapshot>, CommandError> fetch(
      const ChainRequest& day_job) const override {
    auto day = vendor_.fetch(day_job);
    if (!day) return std::unexpected(vendor_command_error(std::move(day.error())));
    return std::move(*day);
  }

  ChainRequest served_request(const ChainRequest& request) override {
    return vendor_.served_request(request);
  }

  std::expected<void, CommandError> check_missing_days(std::uint64_t days) override {
    if (auto refusal = vendor_.check_missing_days(days)) {
      return std::unexpected(vendor_command_error(std::move(*refusal)));
    }
    return {};
  }

  std::uint64_t parallel_days(const ChainRequest& served) override {
    return vendor_.parallel_days(served);
  }

  const Vendor& vendor() const { return vendor_; }

 private:
  Vendor vendor_;
};

}  // namespace kestrune
