#pragma once
// Proxy addresses as the system settings write them ("host:port", "[v6]:port", with or without a
// scheme), and the proxy URLs the transport hands to libcurl.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

enum class ProxyKind : std::uint8_t { http = 0, socks4a = 1, socks5h = 2 };

struct ProxyAddress {
  std::string host;  // never empty; an IPv6 address without brackets
  std::uint16_t port = 0;
  ProxyKind kind = ProxyKind::http;
  friend bool operator==(const ProxyAddress&, const ProxyAddress&) = default;
};

// None when the scheme is unknown, the port is not a decimal u16 (an optional "+" allowed) or
// the host is empty. User information is not recognised: it stays in the host.
std::optional<ProxyAddress> parse_proxy_address(std::string_view text, ProxyKind default_kind);

// "host:port", or "[host]:port" when the host holds a colon.
std::string proxy_host_port(const ProxyAddress& address);
// "scheme://host:port" with the scheme http, socks4a or socks5h.
std::string proxy_url(const ProxyAddress& address);

// Without leading "[" and trailing "]", ASCII letters lower-cased.
std::string normalize_host(std::string_view host);

// ASCII letters lower-cased, everything else kept.
std::string ascii_lower(std::string_view text);

// Reads a whole decimal number with an optional leading "+" and at most `max`; none otherwise.
std::optional<std::uint32_t> parse_plus_decimal(std::string_view text, std::uint32_t max);

}  // namespace kestrune
