#pragma once
// Hosts read whole as IP addresses.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// A dotted-decimal IPv4 address of four numbers from 0 to 255.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text);
bool is_ipv6(std::string_view text);
bool is_ipv6_loopback(std::string_view text);

}  // namespace kestrune
