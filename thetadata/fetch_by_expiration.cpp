/*
 * Fetches an option chain's quote rows one expiration at a time. It first lists the expirations
 * and keeps those from start to end + max_dte. It then fetches their pages in groups of up to four
 * threads and parses each group's results in expiration order on the calling thread, so the single
 * parser is never shared with a thread. The first error ends the fetch, and an exception thrown
 * inside a thread is rethrown on the caller.
 */
#include "thetadata/fetch_by_expiration.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>

#include "thetadata/terminal_endpoints.hpp"
#include "thetadata/terminal_get.hpp"
#include "thetadata/terminal_pages.hpp"

namespace kestrune {
namespace {

// This caps the number of concurrent requests: ten expirations run as groups of 4, 4 and 2.
constexpr std::size_t kGroupSize = 4;

// What one expiration's thread leaves behind.
struct Slot {
  // When the thread threw, the outcome stays empty and `fault` holds the exception.
  std::optional<std::expected<TerminalPages, TerminalError>> outcome;
  std::exception_ptr fault;
};

// The listed expirations inside start ... end + max_dte, ascending, once each.
std::expected<std::vector<std::int32_t>, TerminalError> kept_expirations(
    const TerminalConnection& terminal, const ChainRequest& request, const SleepFor& sleep,
    simdjson::dom::parser& parser) {
  auto pages = terminal_get(
      terminal, expiration_list_url(terminal.version, terminal.base_url, request.option_root),
      kExpirationListLimit, sleep);
  if (!pages) return std::unexpected(std::move(pages.error()));
  std::vector<std::int32_t> listed;
  for (std::string& page : *pages) {
    const PageRead read = terminal.version == TerminalVersion::v3
                              ? read_v3_expiration_page(parser, page, listed)
                              : read_v2_expiration_page(parser, page, listed);
    if (!read) return std::unexpected(read.error());
    // Swapping with an empty string releases the page's memory as soon as it has been read.
    std::string().swap(page);
  }
  // The sum is widened to 64 bits so that it cannot overflow; end 19797 with max_dte 45 gives
  // 19842.
  const std::int64_t last = std::int64_t{request.end} + request.max_dte;
  std::erase_if(listed, [&](std::int32_t e) { return e < request.start || e > last; });
  std::ranges::sort(listed);
  // Pages may list an expiration more than once, and sorting followed by unique keeps each one
  // once.
  listed.erase(std::ranges::unique(listed).begin(), listed.end());
  return listed;
}

// One thread per URL, all joined before this returns, also when starting one throws.
void run_group(const TerminalConnection& terminal, std::span<const std::string> urls,
               const SleepFor& sleep, std::span<Slot> slots) {
  // A jthread joins in its destructor, so leaving this function, normally or by an exception from
  // emplace_back, joins every thread already started.
  std::vector<std::jthread> threads;
  threads.reserve(urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    // Each thread writes only its own slot, and the threads share only the connection and `sleep`.
    threads.emplace_back([&terminal, &sleep, &url = urls[i], &slot = slots[i]] {
      try {
        slot.outcome = terminal_get(terminal, url, kDataPageLimit, sleep);
      } catch (...) {
        slot.fault = std::current_exception();
      }
    });
  }
}

// Appends the rows of one expiration's pages, freeing each page once read.
PageRead read_quote_pages(TerminalVersion version, TerminalPages& pages,
                          simdjson::dom::parser& parser, std::vector<QuoteRow>& rows) {
  for (std::string& page : pages) {
    const PageRead read = version == TerminalVersion::v3 ? read_v3_quote_page(parser, page, rows)
                                                         : read_v2_quote_page(parser, page, rows);
    if (!read) return read;
    std::string().swap(page);
  }
  return {};
}

}  // namespace

std::expected<std::vector<QuoteRow>, TerminalError> fetch_by_expiration(
    const TerminalConnection& terminal, const ChainRequest& request, const SleepFor& sleep,
    simdjson::dom::parser& parser) {
  const auto expirations = kept_expirations(terminal, request, sleep, parser);
  if (!expirations) return std::unexpected(expirations.error());
  std::vector<std::string> urls;
  urls.reserve(expirations->size());
  for (std::int32_t expiration : *expirations) {
    urls.push_back(expiration_quotes_url(terminal.version, terminal.base_url, request, expiration));
  }

  std::vector<QuoteRow> rows;
  for (std::size_t first = 0; first < urls.size(); first += kGroupSize) {
    const std::span<const std::string> group =
        std::span(urls).subspan(first, std::min(kGroupSize, urls.size() - first));
    std::vector<Slot> slots(group.size());
    run_group(terminal, group, sleep, slots);
    for (Slot& slot : slots) {
      // `fault` must be checked first, because a thread that threw leaves `outcome` empty and
      // dereferencing it would be invalid.
      if (slot.fault) std::rethrow_exception(slot.fault);
      if (!*slot.outcome) return std::unexpected(std::move(slot.outcome->error()));
      const PageRead read = read_quote_pages(terminal.version, **slot.outcome, parser, rows);
      if (!read) return std::unexpected(read.error());
      // Resetting frees this expiration's pages before the next group is fetched.
      slot.outcome.reset();
    }
  }
  return rows;
}

}  // namespace kestrune
