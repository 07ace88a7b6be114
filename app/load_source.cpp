/*
 * Builds the data source for one load from the page's Source. The cache gets no fetcher, theta
 * gets a Terminal fetcher, and databento gets a fetcher picked from the saved data settings. Each
 * vendor fetcher is wrapped in VendorFetcher so it can be handed back as a ChainFetcher.
 */
#include "app/load_source.hpp"

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "app/data_settings.hpp"
#include "app/vendor_fetcher.hpp"
#include "databento/databento_fetcher.hpp"
#include "databento/databento_service.hpp"
#include "databento/keyless_fetcher.hpp"
#include "feed/http_client.hpp"
#include "thetadata/terminal_endpoints.hpp"
#include "thetadata/theta_fetcher.hpp"

namespace kestrune {
namespace {

std::unique_ptr<ChainFetcher> theta_fetcher(TerminalVersion version, const Endpoints& endpoints) {
  // Any version other than v3 goes to the v2 port.
  const std::uint16_t port =
      version == TerminalVersion::v3 ? endpoints.terminal_v3_port : endpoints.terminal_v2_port;
  // Each Theta fetcher gets its own new HTTP client. Its sleep callback blocks the calling pool
  // thread for as long as the fetcher asks.
  return std::make_unique<VendorFetcher<ThetaFetcher>>(
      ThetaFetcher(terminal_base_url(port), version, new_http_client(),
                   [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }));
}

std::expected<std::unique_ptr<ChainFetcher>, CommandError> databento_fetcher(
    const Endpoints& endpoints, const std::filesystem::path& settings_path) {
  auto settings = read_data_settings(settings_path);
  // A failed settings read becomes a settings-kind CommandError carrying the SettingsError.
  if (!settings) return std::unexpected(CommandError::settings(std::move(settings.error())));
  // This tests whether the key is present, not what it holds.
  if (!settings->databento_key)
    return std::make_unique<VendorFetcher<KeylessFetcher>>(KeylessFetcher{});
  return std::make_unique<VendorFetcher<DatabentoFetcher>>(
      DatabentoFetcher(std::move(*settings->databento_key), endpoints.databento_base_url,
                       std::string(kDatabentoDataset)));
}

}  // namespace

std::expected<std::unique_ptr<ChainFetcher>, CommandError> choose_chain_fetcher(
    const Source& source, const Endpoints& endpoints, const std::filesystem::path& settings_path) {
  switch (source.vendor) {
    case Source::Vendor::cache:
      // This is a success holding nullptr, not an error.
      return nullptr;
    case Source::Vendor::theta:
      return theta_fetcher(source.version, endpoints);
    case Source::Vendor::databento:
      return databento_fetcher(endpoints, settings_path);
  }
  // Reached only for a Vendor value outside the three enumerators, such as one cast from an
  // integer.
  throw std::logic_error("a data source of no known vendor");
}

}  // namespace kestrune
