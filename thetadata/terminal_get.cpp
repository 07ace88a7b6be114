/*
 * Fetches a Terminal URL with retries and v2 paging. terminal_get loops over pages, and for each
 * one fetch_page sends up to kAttempts requests through send_once, sleeping between retryable
 * failures. A 200 body is kept; on v2, its header is read with a parser created on first use to
 * find next_page. A 472 on the first page returns an empty list, and any other non-200 status
 * becomes an api error that drops the pages gathered so far.
 */
#include "thetadata/terminal_get.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/integer_text.hpp"
#include "feed/body_reader.hpp"
#include "thetadata/terminal_api_error.hpp"
#include "thetadata/terminal_pages.hpp"

namespace kestrune {
namespace {

constexpr int kAttempts = 4;
// Reaching this many pages fails the call as a parse error instead of paging on.
constexpr std::size_t kMaxPages = 10'000;

struct Answer {
  std::uint16_t status = 0;
  std::string body;
};

// One request and its body read whole, whatever the status.
std::expected<Answer, HttpFailure> send_once(const HttpClient& client, const std::string& url,
                                             std::uint64_t page_limit) {
  auto response = send_http_request(client, HttpRequest{url, std::nullopt, std::nullopt});
  if (!response) return std::unexpected(std::move(response.error()));
  const std::uint16_t status = response->status;
  // The body limit is chosen from the status as well as page_limit, so a refusal's body is read
  // under the refusal limit.
  auto body = read_body_text(std::move(*response), body_text_limit(status, page_limit));
  if (!body) return std::unexpected(std::move(body.error()));
  return Answer{status, std::move(*body)};
}

bool is_retried_status(std::uint16_t status) {
  // These are the statuses the Terminal names OS_LIMIT, DISCONNECTED and SERVER_STARTING.
  return status == 429 || status == 474 || status == 571;
}

// Nothing listens: trying again would only wait.
bool is_refused(std::string cause) {
  // Only ASCII capitals are lowered, in the copied cause, so "Connection Refused" still matches
  // "refused".
  std::ranges::transform(cause, cause.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return cause.find("refused") != std::string::npos;
}

// The last answer of up to four attempts, or the transport failure that ended them. A body
// refused for itself (over its limit) would come back the same: it ends the attempts at once.
std::expected<Answer, TerminalError> fetch_page(const HttpClient& client, const std::string& url,
                                                std::uint64_t page_limit, const SleepFor& sleep) {
  for (int attempt = 1;; ++attempt) {
    auto answer = send_once(client, url, page_limit);
    const bool last = attempt == kAttempts;
    if (answer) {
      // A retried status on the last attempt is still returned as an answer, which terminal_get
      // turns into an api error.
      if (last || !is_retried_status(answer->status)) return std::move(*answer);
    } else if (last || answer.error().persistent || is_refused(answer.error().cause)) {
      return std::unexpected(TerminalError::unreachable(std::move(answer.error().url),
                                                        std::move(answer.error().cause)));
    }
    // The sleep grows with the attempt: 1 s, 2 s, then 3 s. The fourth attempt always returns, so
    // it never sleeps.
    sleep(std::chrono::seconds(attempt));
  }
}

// A v2 page's next page; an unreadable header, or a next page absent, null, "" or "null",
// means none.
std::optional<std::string> next_v2_page(simdjson::dom::parser& parser, const std::string& page) {
  auto header = read_v2_page_header(parser, page);
  if (!header || !header->next_page) return std::nullopt;
  std::optional<std::string>& next = header->next_page;
  if (next->empty() || *next == "null") return std::nullopt;
  return std::move(next);
}

}  // namespace

std::expected<TerminalPages, TerminalError> terminal_get(const TerminalConnection& terminal,
                                                         const std::string& url,
                                                         std::uint64_t page_limit,
                                                         const SleepFor& sleep) {
  TerminalPages pages;
  std::string current = url;
  // The parser is created only when a v2 page arrives, so v3 calls never build one.
  std::optional<simdjson::dom::parser> parser;
  for (;;) {
    auto answer = fetch_page(terminal.client, current, page_limit, sleep);
    if (!answer) return std::unexpected(std::move(answer.error()));
    if (answer->status != 200) {
      // A 472 means no data only on the first page; after that, it is an api error and the pages
      // gathered are dropped.
      if (answer->status == 472 && pages.empty()) return TerminalPages{};
      return std::unexpected(terminal_api_error(answer->status, answer->body));
    }
    std::optional<std::string> next;
    if (terminal.version == TerminalVersion::v2) {
      if (!parser) parser.emplace();
      // The next page is read before the body is moved into pages.
      next = next_v2_page(*parser, answer->body);
    }
    pages.push_back(std::move(answer->body));
    // The count is checked after the push, so the 10000th page fails the call even when it has no
    // next page.
    if (pages.size() == kMaxPages) {
      return std::unexpected(TerminalError::parse("the Terminal paged past " +
                                                  integer_text(kMaxPages) + " pages for " + url));
    }
    if (!next) return pages;
    // Only a next_page equal to the current URL is caught here; a longer cycle ends at kMaxPages.
    if (*next == current) {
      return std::unexpected(TerminalError::parse("next_page loops back to " + *next));
    }
    current = std::move(*next);
  }
}

}  // namespace kestrune
