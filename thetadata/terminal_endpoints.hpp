#pragma once
// Every URL the Terminal client sends. The option root and the underlying symbol are
// percent-encoded, never changed in case; range queries always carry the request's whole
// window.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/chain_request.hpp"
#include "engine/source.hpp"
#include "feed/http_client.hpp"

namespace kestrune {

inline constexpr std::uint16_t kTerminalV2Port = 25510;
inline constexpr std::uint16_t kTerminalV3Port = 25503;

std::uint16_t terminal_port(TerminalVersion version);
// "http://127.0.0.1:{port}"
std::string terminal_base_url(std::uint16_t port);

// The Terminal a load talks to; read-only once built, by every day thread of the load at once.
struct TerminalConnection {
  std::string base_url;
  HttpClient client;
  TerminalVersion version = TerminalVersion::v3;
};

// The Terminal of `version` on this machine, at its own port, with a new HTTP client.
TerminalConnection terminal_connection(TerminalVersion version);

// The expirations the Terminal lists for an option root.
std::string expiration_list_url(TerminalVersion version, std::string_view base_url,
                                std::string_view option_root);
// The quotes of one expiration over the request's window.
std::string expiration_quotes_url(TerminalVersion version, std::string_view base_url,
                                  const ChainRequest& request, std::int32_t expiration);
// The quotes of every expiration of one day, up to max_dte days out (v3 only).
std::string day_quotes_url(std::string_view base_url, const ChainRequest& request,
                           std::int32_t day);
// The underlying's prices over the request's window: index prices or stock bars by its kind.
std::string price_url(TerminalVersion version, std::string_view base_url,
                      const ChainRequest& request);

// The fields as the URLs write them.
// A day as year × 10000 + month × 100 + day (20240119).
std::string terminal_date_text(std::int64_t day);
// "1h" for 60 minutes, else "{n}m".
std::string v3_interval_text(std::uint16_t interval_minutes);
// "HH:MM:00.000", without wrapping at 24 hours.
std::string v3_time_text(std::uint16_t minute);

}  // namespace kestrune
