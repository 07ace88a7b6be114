#pragma once
// The one way the client asks the Terminal anything: a GET with retries of the statuses the
// Terminal names OS_LIMIT, DISCONNECTED and SERVER_STARTING and of transport failures (but a
// refused connection), following v2 pages. The pages come back unread.

#include <expected>
#include <string>
#include <vector>

#include "engine/sleep_for.hpp"
#include "thetadata/terminal_endpoints.hpp"
#include "thetadata/terminal_error.hpp"

namespace kestrune {

// The body texts of every page in fetch order; none when the Terminal has no data for the
// request (472 on its first page).
using TerminalPages = std::vector<std::string>;

// The most one page may decode to: a quote or price page as large as a long window needs; an
// expiration list, a few thousand dates at most. A refusal's page has the refusal limit.
inline constexpr std::uint64_t kDataPageLimit = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kExpirationListLimit = std::uint64_t{16} << 20;

// Four attempts per page, sleeping 1, 2 and 3 s between them through `sleep`; a page over its
// limit fails at once. Any failure drops every page gathered. Safe on many threads at once;
// keeps nothing between calls.
std::expected<TerminalPages, TerminalError> terminal_get(const TerminalConnection& terminal,
                                                         const std::string& url,
                                                         std::uint64_t page_limit,
                                                         const SleepFor& sleep);

}  // namespace kestrune
