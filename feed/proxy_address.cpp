#include "feed/proxy_address.hpp"

#include <charconv>

#include "engine/integer_text.hpp"
#include "engine/unicode_trim.hpp"

namespace kestrune {
namespace {

// The caller lower-cases the scheme first. "socks" and "socks4" both become socks4a, and "https"
// becomes http.
std::optional<ProxyKind> kind_of_scheme(std::string_view scheme) {
  if (scheme == "http" || scheme == "https") return ProxyKind::http;
  if (scheme == "socks" || scheme == "socks4" || scheme == "socks4a") return ProxyKind::socks4a;
  if (scheme == "socks5" || scheme == "socks5h") return ProxyKind::socks5h;
  return std::nullopt;
}

std::string_view scheme_text(ProxyKind kind) {
  switch (kind) {
    case ProxyKind::http:
      return "http";
    case ProxyKind::socks4a:
      return "socks4a";
    case ProxyKind::socks5h:
      return "socks5h";
  }
  // Reached only for a value that is none of the three kinds.
  return "http";
}

}  // namespace

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::optional<std::uint32_t> parse_plus_decimal(std::string_view text, std::uint32_t max) {
  // "+8080" gives 8080. A lone "+" leaves empty text and gives none.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed and the value must not exceed max. "65536" with max 65535
  // gives none, as does "80x".
  if (ec != std::errc{} || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

std::optional<ProxyAddress> parse_proxy_address(std::string_view text, ProxyKind default_kind) {
  std::string_view rest = trim_unicode_white_space(text);
  ProxyKind kind = default_kind;
  if (const auto separator = rest.find("://"); separator != std::string_view::npos) {
    const auto scheme_kind = kind_of_scheme(ascii_lower(rest.substr(0, separator)));
    if (!scheme_kind) return std::nullopt;
    kind = *scheme_kind;
    rest.remove_prefix(separator + 3);
  }
  while (rest.ends_with('/')) rest.remove_suffix(1);

  std::string_view host = rest;
  std::optional<std::string_view> port_text;
  // "[::1]:8080" gives host "::1" and port 8080. "[::1]" keeps the default port, and text after
  // "]" that does not start with ":" is ignored.
  if (rest.starts_with('[')) {
    const auto close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = rest.substr(1, close - 1);
    if (rest.substr(close + 1).starts_with(':')) port_text = rest.substr(close + 2);
  } else if (const auto colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port_text = rest.substr(colon + 1);
  }

  std::uint16_t port = kind == ProxyKind::http ? 80 : 1080;
  if (port_text) {
    const auto parsed = parse_plus_decimal(*port_text, 65535);
    if (!parsed) return std::nullopt;
    port = static_cast<std::uint16_t>(*parsed);
  }
  // The host is checked after the port, so ":80" and "[]:80" give none.
  if (host.empty()) return std::nullopt;
  return ProxyAddress{std::string(host), port, kind};
}

std::string proxy_host_port(const ProxyAddress& address) {
  // Any host holding a colon is bracketed again, matching the unbracketed form the parser stores.
  const bool bracketed = address.host.find(':') != std::string::npos;
  std::string text = bracketed ? "[" + address.host + "]" : address.host;
  return text + ":" + integer_text(address.port);
}

std::string proxy_url(const ProxyAddress& address) {
  return std::string(scheme_text(address.kind)) + "://" + proxy_host_port(address);
}

// Removes every leading "[" and trailing "]", so "[FE80::1]" becomes "fe80::1".
std::string normalize_host(std::string_view host) {
  while (host.starts_with('[')) host.remove_prefix(1);
  while (host.ends_with(']')) host.remove_suffix(1);
  return ascii_lower(host);
}

}  // namespace kestrune
