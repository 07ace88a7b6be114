/*
 * Picks the route for one request URL in a fixed order. A URL libcurl's parser rejects goes
 * direct. A loopback host is loopback. An environment proxy comes next, and only after that are
 * the system settings read. The proxy for the URL's scheme comes first with the SOCKS address as
 * fallback; with no address the route is auto_config or direct, and a bypass match makes it
 * direct.
 */
#include "feed/proxy_route.hpp"

#include <curl/curl.h>

#include <memory>

#include "feed/ip_literal.hpp"

namespace kestrune {
namespace {

struct UrlParts {
  std::string scheme;
  std::string host;
};

// Strings from curl_url_get must be released with curl_free, hence the copies. The handle is freed
// on every return path. The host is normalized so that "[::1]" and "LOCALHOST" pass the loopback
// test.
std::optional<UrlParts> parse_url(std::string_view url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle ||
      curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  const auto part = [&](CURLUPart which) -> std::optional<std::string> {
    char* text = nullptr;
    if (curl_url_get(handle.get(), which, &text, 0) != CURLUE_OK || text == nullptr)
      return std::nullopt;
    std::string copy(text);
    curl_free(text);
    return copy;
  };
  auto scheme = part(CURLUPART_SCHEME);
  auto host = part(CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return std::nullopt;
  return UrlParts{std::move(*scheme), normalize_host(*host)};
}

}  // namespace

bool is_loopback_host(std::string_view host) {
  if (host == "localhost") return true;
  if (host.size() > 9 && host.ends_with(".localhost")) return true;
  // Any 127.x.x.x address counts, not only 127.0.0.1.
  if (const auto bytes = parse_ipv4(host)) return (*bytes)[0] == 127;
  return is_ipv6_loopback(host);
}

ProxyRoute choose_proxy_route(std::string_view url, bool has_env_proxy,
                              const SystemProxySource& system_proxy) {
  const auto parts = parse_url(url);
  if (!parts) return {ProxyRouteKind::direct, std::nullopt};
  if (is_loopback_host(parts->host)) return {ProxyRouteKind::loopback, std::nullopt};
  if (has_env_proxy) return {ProxyRouteKind::environment, std::nullopt};
  const SystemProxySettings settings = read_system_proxy(system_proxy);
  std::optional<ProxyAddress> address =
      parts->scheme == "https" ? settings.https_address : settings.http_address;
  if (!address) address = settings.socks_address;
  if (!address) {
    return {settings.auto_config ? ProxyRouteKind::auto_config : ProxyRouteKind::direct,
            std::nullopt};
  }
  // Bypass is checked only once an address exists, so it never turns auto_config into direct.
  if (bypasses_proxy(parts->host, settings)) return {ProxyRouteKind::direct, std::nullopt};
  return {ProxyRouteKind::system, std::move(address)};
}

}  // namespace kestrune
