#pragma once
// The proxy the process environment names, read once per HTTP client through an injectable
// lookup. libcurl's own reading of these variables differs and is switched off.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The value of an environment variable, none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

EnvironmentLookup process_environment();

struct EnvironmentProxy {
  std::string url;       // as the variable holds it
  std::string no_proxy;  // the host list of NO_PROXY (else no_proxy), empty when neither is set
  friend bool operator==(const EnvironmentProxy&, const EnvironmentProxy&) = default;
};

// A proxy URL libcurl takes: it parses (no scheme means http), has a host, and its scheme is
// http, https, socks4, socks4a, socks5 or socks5h.
bool is_acceptable_proxy_url(std::string_view url);

// The first of ALL_PROXY, all_proxy, HTTPS_PROXY, https_proxy, HTTP_PROXY, http_proxy that is
// set and acceptable; a variable that is set to something else is skipped.
std::optional<EnvironmentProxy> read_environment_proxy(const EnvironmentLookup& lookup);

}  // namespace kestrune
