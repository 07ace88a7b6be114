/*
 * Runs an HTTP GET on libcurl and follows redirects itself, so each new address must pass
 * update_redirect_allowed. Only the body of a final 2xx answer is streamed to the caller's
 * TransferSink. Each hop gets a fresh Hop, whose header and write callbacks libcurl reaches
 * through the HEADERDATA and WRITEDATA pointers. When the blank line ending a head arrives, the
 * Hop decides whether the body is a redirect to skip, a failure or the payload. It enforces
 * max_bytes against both the announced length and the bytes actually received. A callback that
 * accepts fewer bytes than it was given makes libcurl abort, and the Hop's failure text is then
 * reported in place of libcurl's own.
 */
#include "platform/updater/update_transfer.hpp"

#include <curl/curl.h>

#include <memory>

#include "app/app_config.hpp"
#include "platform/updater/update_url.hpp"

namespace kestrune {
namespace {

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

Easy new_easy() {
  // curl_global_init runs once, through the function-local static. If it failed, every later call
  // gets a null handle, and update_http_get reports that the library cannot start.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return Easy(initialised ? curl_easy_init() : nullptr);
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whole mebibytes, rounded down. For example, 1 << 20 gives "1 MiB", 512 << 20 gives "512 MiB",
// and anything below 1 MiB gives "0 MiB".
std::string mebibytes(std::uint64_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

// One hop's progress through its answer.
struct Hop {
  // awaiting_head lasts until a final head ends. With redirect the body is discarded, and with
  // deliver the bytes go to the sink.
  enum class Body : unsigned char { awaiting_head, redirect, deliver };

  Hop(CURL* curl, const TransferLimits& limits, TransferSink& sink)
      : curl(curl), limits(&limits), sink(&sink) {}

  CURL* curl;
  const TransferLimits* limits;
  TransferSink* sink;
  Body body = Body::awaiting_head;
  std::uint64_t received = 0;
  std::string failure;  // why a callback ended the transfer

  bool fail(std::string text) {
    failure = std::move(text);
    return false;
  }

  bool head_finished() {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return true;  // an interim answer; the real head follows
    if (is_redirect(status)) {
      body = Body::redirect;
      return true;
    }
    // Any other 3xx (for example 304) and every 4xx or 5xx ends the transfer before the sink hears
    // anything.
    if (status >= 300) return fail("the server answered HTTP " + std::to_string(status));
    // A length of -1 means the server announced none. In that case started gets nothing, and only
    // on_body's running count limits the size.
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<std::uint64_t> size;
    if (length >= 0) size = static_cast<std::uint64_t>(length);
    if (size && *size > limits->max_bytes) {
      return fail("the answer is larger than " + mebibytes(limits->max_bytes));
    }
    body = Body::deliver;
    if (auto started = sink->started(size); !started) return fail(std::move(started.error()));
    return true;
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) {
    Hop& hop = *static_cast<Hop*>(self);
    const std::string_view line(data, size * count);
    // Trailers of a chunked body come later; only the blank line that ends a head counts.
    if (hop.body == Body::awaiting_head && (line == "\r\n" || line == "\n")) {
      // Returning 0 instead of the line's length makes libcurl abort the transfer.
      if (!hop.head_finished()) return 0;
    }
    return size * count;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) {
    Hop& hop = *static_cast<Hop*>(self);
    const std::size_t length = size * count;
    if (hop.body == Body::redirect) return length;
    // fail returns false. The comma operator throws that away, so the callback returns 0, which
    // aborts the transfer.
    if (hop.body != Body::deliver) return hop.fail("the server sent a body without a head"), 0;
    hop.received += length;
    // The count already includes this chunk. A body of exactly max_bytes passes, and one byte more
    // fails before that chunk reaches the sink.
    if (hop.received > hop.limits->max_bytes) {
      return hop.fail("the answer is larger than " + mebibytes(hop.limits->max_bytes)), 0;
    }
    auto taken = hop.sink->chunk({reinterpret_cast<const std::uint8_t*>(data), length});
    if (!taken) return hop.fail(std::move(taken.error())), 0;
    return length;
  }
};

void set_common_options(CURL* curl, const TransferLimits& limits, char* error_buffer) {
  static const std::string user_agent =
      std::string(AppConfig::product_name) + "/" + std::string(AppConfig::version);
  // Only http and https may be used. Redirects are not followed by libcurl, and NOSIGNAL stops
  // libcurl from using signals.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(limits.connect_timeout.count()));
  // The transfer aborts when it stays below low_speed_bytes per second for low_speed_time seconds.
  // With the payload limits (1024 bytes, 30 s), that means 30 s below 1 KiB/s.
  if (limits.low_speed_bytes > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(limits.low_speed_time.count()));
  }
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Hop::on_header);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Hop::on_body);
}

}  // namespace

std::expected<void, std::string> update_http_get(std::string_view url, const TransferLimits& limits,
                                                 TransferSink& sink) {
  std::string address(url);
  if (!update_url_kind(address)) {
    return std::unexpected(address + " is neither https nor http to 127.0.0.1");
  }
  Easy curl = new_easy();
  if (!curl) return std::unexpected("the HTTP library cannot start");
  // libcurl writes its detailed message here. The buffer is cleared before each perform so that a
  // message from an earlier hop is not reported.
  char error_buffer[CURL_ERROR_SIZE] = {};
  set_common_options(curl.get(), limits, error_buffer);
  using Clock = std::chrono::steady_clock;
  // One deadline covers all hops together, not each hop separately.
  const auto deadline = Clock::now() + limits.total_timeout;

  for (int redirects = 0;; ++redirects) {
    // A fresh Hop for each hop resets the body state, the received count and the failure text.
    Hop hop(curl.get(), limits, sink);
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
    // Plain http goes to this machine only, so never through a proxy.
    const bool loopback = update_url_kind(address) == UpdateUrlKind::loopback_http;
    // An empty string turns off any proxy, including one set in the environment. nullptr leaves
    // libcurl's default in place.
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, loopback ? "" : nullptr);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &hop);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &hop);
    if (limits.total_timeout.count() > 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      // For example, with 30 s in total and 28 s already spent on redirects, the next hop gets
      // about 2000 ms.
      if (left.count() <= 0) return std::unexpected(address + ": timed out");
      curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    }
    error_buffer[0] = '\0';
    const CURLcode result = curl_easy_perform(curl.get());
    // The Hop's own reason comes first, because when a callback aborted, libcurl only reports a
    // generic write error.
    if (!hop.failure.empty()) return std::unexpected(address + ": " + hop.failure);
    if (result != CURLE_OK) {
      const char* cause = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(result);
      return std::unexpected(address + ": " + cause);
    }
    if (hop.body != Hop::Body::redirect) return {};

    char* location = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &location);
    if (location == nullptr) return std::unexpected(address + ": a redirect without a location");
    // With max_redirects at 5, five redirects are followed and the sixth redirect answer fails.
    if (redirects == limits.max_redirects) {
      return std::unexpected(address + ": more than " + std::to_string(limits.max_redirects) +
                             " redirects");
    }
    if (!update_redirect_allowed(address, location)) {
      return std::unexpected(address + ": a redirect to " + std::string(location) +
                             " is not allowed");
    }
    address = location;
  }
}

}  // namespace kestrune
