/*
 * Wraps inet_pton for hosts given as string views. Each text is first copied into a terminated
 * string, and a text over 64 bytes or holding a NUL is refused without parsing.
 */
#include "feed/ip_literal.hpp"

#include <arpa/inet.h>

#include <cstring>

namespace kestrune {
namespace {

// inet_pton wants a terminated string; hosts longer than any address are not addresses.
std::optional<std::string> terminated(std::string_view text) {
  if (text.size() > 64 || text.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text) {
  const auto host = terminated(text);
  in_addr address{};
  if (!host || inet_pton(AF_INET, host->c_str(), &address) != 1) return std::nullopt;
  std::array<std::uint8_t, 4> bytes{};
  std::memcpy(bytes.data(), &address, 4);
  return bytes;
}

bool is_ipv6(std::string_view text) {
  const auto host = terminated(text);
  in6_addr address{};
  return host && inet_pton(AF_INET6, host->c_str(), &address) == 1;
}

bool is_ipv6_loopback(std::string_view text) {
  const auto host = terminated(text);
  in6_addr address{};
  return host && inet_pton(AF_INET6, host->c_str(), &address) == 1 &&
         std::memcmp(&address, &in6addr_loopback, sizeof address) == 0;
}

}  // namespace kestrune
