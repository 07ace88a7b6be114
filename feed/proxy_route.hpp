#pragma once
// How one request reaches its host: the local machine always directly, then the environment's
// proxy, then the system settings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "feed/proxy_address.hpp"
#include "feed/system_proxy.hpp"

namespace kestrune {

enum class ProxyRouteKind : std::uint8_t { loopback, direct, environment, system, auto_config };

struct ProxyRoute {
  ProxyRouteKind kind = ProxyRouteKind::direct;
  std::optional<ProxyAddress> system_address;  // present exactly for the route system
  friend bool operator==(const ProxyRoute&, const ProxyRoute&) = default;
};

// "localhost", a name ending in ".localhost", a dotted-decimal IPv4 address starting with 127,
// or the IPv6 address ::1. `host` is normalized (normalize_host).
bool is_loopback_host(std::string_view host);

// The system settings are read for every request that is neither local nor through the
// environment's proxy.
ProxyRoute choose_proxy_route(std::string_view url, bool has_env_proxy,
                              const SystemProxySource& system_proxy);

}  // namespace kestrune
