/*
 * Runs one request at a time through a libcurl multi handle on the caller's thread. begin resets
 * the per-request state, builds a fresh easy handle, attaches it and pumps until on_header has
 * seen the end of a final head or the transfer ends. read then hands out body bytes: first those
 * kept in pending_, otherwise it points target_ at the caller's buffer and pumps until on_write
 * has put bytes there. on_write keeps any overflow in pending_ and pauses the transfer once 64 KiB
 * sit unread, and read resumes it. begin replaces easy_ and appends to headers_, so finish has to
 * run between requests.
 */
#include "feed/http_transfer.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "feed/basic_authorization.hpp"
#include "feed/http_failure_cause.hpp"

namespace kestrune {
namespace {

// Past this much unread body the transfer pauses until the reader catches up.
constexpr std::size_t kPauseAt = 64 * 1024;

// Only the text is lower-cased, so `prefix` must already be lower case: "Content-Encoding: gzip"
// matches "content-encoding:".
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Empty text counts as blank too, so a "Location:" header with no value is not taken as a
// redirect.
bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// "HTTP/1.1 200 OK": the three digits after the first space, 0 when there are none.
long status_of(std::string_view status_line) {
  const std::size_t space = status_line.find(' ');
  // Three characters must follow the space. "HTTP/1.1 200 OK" has its space at 8 and digits at 9
  // to 11, giving 200. "HTTP/1.1 20" gives 0.
  if (space == std::string_view::npos || status_line.size() < space + 4) return 0;
  long status = 0;
  for (std::size_t i = space + 1; i < space + 4; ++i) {
    const char digit = status_line[i];
    if (digit < '0' || digit > '9') return 0;
    status = status * 10 + (digit - '0');
  }
  return status;
}

}  // namespace

HttpTransfer::HttpTransfer(const TransferSettings& settings)
    : settings_(settings),
      multi_(curl_multi_init()),
      head_limit_(settings.head_limit),
      body_limit_(settings.body_limit) {
  // A null multi handle is treated like a failed allocation.
  if (multi_ == nullptr) throw std::bad_alloc();
}

CURL* HttpTransfer::new_easy_handle() {
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return nullptr;
  // Stops libcurl from using signals for its timeouts.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Every easy handle of this transfer writes into the same buffer, and begin clears its first
  // byte so that an earlier request's message cannot show.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  // A chain of more than 10 redirects fails the transfer inside libcurl.
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // gzip is announced and decoded by the body's reader, not by libcurl (content_decoding.hpp).
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
  // With decoding off, on_write receives the compressed bytes as they were sent.
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(settings_.connect_limit.count()));
  // Keeps the proxy's CONNECT reply out of on_header, so its status line is not taken for the
  // answer's.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // Always set, so that libcurl never reads the proxy variables of the environment itself.
  curl_easy_setopt(easy, CURLOPT_PROXY, settings_.proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, settings_.no_proxy.c_str());
  if (!settings_.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.ca_file.c_str());
  if (settings_.resolve != nullptr) curl_easy_setopt(easy, CURLOPT_RESOLVE, settings_.resolve);
  if (settings_.share != nullptr) curl_easy_setopt(easy, CURLOPT_SHARE, settings_.share);
  // Both callbacks receive this object's address, so it must stay where it is while a request
  // runs.
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::on_write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  return easy;
}

HttpTransfer::~HttpTransfer() {
  finish();
  curl_multi_cleanup(multi_);
}

// Called once for each header line of every head, including interim 1xx heads and the heads of
// redirects. Each status line starts over. For a 301 with a Location, the blank line leaves
// head_done_ false and libcurl goes on; the 200 that follows then sets it. A 3xx without a
// Location ends the wait with its own status.
std::size_t HttpTransfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<HttpTransfer*>(self);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    transfer.answer_status_ = status_of(line);
    transfer.answer_redirects_ = false;
    transfer.content_encoding_.clear();
  } else if (starts_with_ignoring_case(line, "content-encoding:")) {
    // 17 is the length of "content-encoding:". White space after the colon is kept, so " gzip\r\n"
    // is stored as " gzip".
    std::string_view value = line.substr(17);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
    transfer.content_encoding_ = value;
  } else if (line == "\r\n" || line == "\n") {
    // The blank line ends a head; libcurl follows a redirect that names its target.
    if (transfer.answer_status_ >= 200 && !transfer.answer_redirects_) transfer.head_done_ = true;
  } else if (transfer.answer_status_ >= 300 && transfer.answer_status_ < 400 &&
             starts_with_ignoring_case(line, "location:") && !is_blank(line.substr(9))) {
    transfer.answer_redirects_ = true;
  }
  // Any other return value makes libcurl abort the transfer.
  return size * count;
}

// Example: the reader waits with 4096 bytes of room and a chunk of 10000 arrives. 4096 bytes go
// into its buffer and 5904 into pending_. When no reader is waiting, target_ is empty, so body
// bytes that come with the head go to pending_.
std::size_t HttpTransfer::on_write(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<HttpTransfer*>(self);
  const std::size_t bytes = size * count;
  std::size_t taken = 0;
  if (transfer.target_filled_ < transfer.target_.size()) {
    taken = std::min(bytes, transfer.target_.size() - transfer.target_filled_);
    std::memcpy(transfer.target_.data() + transfer.target_filled_, data, taken);
    transfer.target_filled_ += taken;
  } else if (transfer.pending_.size() - transfer.pending_read_ >= kPauseAt) {
    transfer.paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  transfer.pending_.append(data + taken, bytes - taken);
  return bytes;
}

template <class Ready, class Timeout>
std::expected<void, std::string> HttpTransfer::pump(Ready ready, Clock::time_point deadline,
                                                    Timeout timeout) {
  // `ready` is checked after each perform, so bytes delivered in that round count before any wait.
  for (;;) {
    int running = 0;
    CURLMcode code = curl_multi_perform(multi_, &running);
    if (code != CURLM_OK) return std::unexpected(std::string(curl_multi_strerror(code)));
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        // Only one easy handle is ever attached, so any DONE message is this request's.
        finished_ = true;
        result_ = message->data.result;
      }
    }
    if (ready() || finished_) return {};
    const auto now = Clock::now();
    if (now >= deadline) return std::unexpected(timeout());
    // libcurl shortens the wait to its own next timer.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    code = curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::min<long long>(wait, 60'000)),
                           nullptr);
    if (code != CURLM_OK) return std::unexpected(std::string(curl_multi_strerror(code)));
  }
}

std::string HttpTransfer::failure_description() const {
  long os_errno = 0;
  // The OS error lets the description tell a refused connection apart.
  curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &os_errno);
  return transfer_failure_description(result_, error_, os_errno);
}

std::expected<std::uint16_t, std::string> HttpTransfer::begin(const HttpRequest& request) {
  // on_header and on_write read these fields, so they must not carry over from the previous
  // request.
  error_[0] = '\0';
  answer_status_ = 0;
  answer_redirects_ = false;
  content_encoding_.clear();
  head_done_ = false;
  finished_ = false;
  result_ = CURLE_OK;

  easy_ = new_easy_handle();
  if (easy_ == nullptr) throw std::bad_alloc();
  curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
  if (request.form) {
    form_ = *request.form;
    // POSTFIELDS does not copy the bytes, so form_ keeps them alive until finish.
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, form_.data());
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form_.size()));
    headers_ = curl_slist_append(headers_, "Content-Type: application/x-www-form-urlencoded");
    // libcurl would otherwise ask large forms to wait for a "100 Continue".
    headers_ = curl_slist_append(headers_, "Expect:");
  } else {
    // Makes the request a GET.
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  }
  if (request.basic_user) {
    // curl_slist_append copies the text, so the temporary string can go.
    const std::string header = "Authorization: " + basic_authorization(*request.basic_user);
    headers_ = curl_slist_append(headers_, header.c_str());
  }
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
  // When adding fails, attached_ stays false and finish only releases the handle.
  if (const CURLMcode code = curl_multi_add_handle(multi_, easy_); code != CURLM_OK) {
    return std::unexpected(std::string(curl_multi_strerror(code)));
  }
  attached_ = true;

  const auto pumped = pump([this] { return head_done_; }, Clock::now() + head_limit_,
                           [this] { return head_timeout_description(head_limit_); });
  if (!pumped) return std::unexpected(pumped.error());
  long status = answer_status_;
  // The transfer ended without passing on_header's test for a final head: either a failure, or the
  // status libcurl recorded.
  if (!head_done_) {
    if (result_ != CURLE_OK) return std::unexpected(failure_description());
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  }
  // The body limit counts from the arrival of the head and covers the whole body, not each read.
  body_deadline_ = Clock::now() + body_limit_;
  // The clamp keeps the cast to 16 bits from wrapping.
  return static_cast<std::uint16_t>(std::clamp(status, 0L, 999L));
}

std::expected<std::size_t, std::string> HttpTransfer::read(std::span<char> into) {
  if (pending_read_ < pending_.size()) {
    const std::size_t n = std::min(into.size(), pending_.size() - pending_read_);
    std::memcpy(into.data(), pending_.data() + pending_read_, n);
    pending_read_ += n;
    // Emptying the buffer once it is drained keeps it from growing, and keeps the pause threshold
    // measuring only unread bytes.
    if (pending_read_ == pending_.size()) {
      pending_.clear();
      pending_read_ = 0;
    }
    return n;
  }
  if (finished_) {
    if (result_ != CURLE_OK) return std::unexpected(failure_description());
    return 0;
  }
  const auto timeout = [this] { return body_timeout_description(body_limit_); };
  // Checked before pumping, so a reader that comes back after the deadline gets the timeout even
  // if more bytes are waiting.
  if (Clock::now() >= body_deadline_) return std::unexpected(timeout());

  // target_ is set before the resume below, because a resumed libcurl can deliver the paused chunk
  // from inside curl_easy_pause.
  target_ = into;
  target_filled_ = 0;
  std::expected<void, std::string> pumped;
  if (paused_) {
    paused_ = false;
    if (const CURLcode code = curl_easy_pause(easy_, CURLPAUSE_CONT); code != CURLE_OK) {
      pumped = std::unexpected(std::string(curl_easy_strerror(code)));
    }
  }
  if (pumped) pumped = pump([this] { return target_filled_ > 0; }, body_deadline_, timeout);
  const std::size_t filled = target_filled_;
  // Cleared so that later on_write calls cannot write into a buffer the caller owns again.
  target_ = {};
  target_filled_ = 0;
  // Bytes delivered win over a failure or timeout from the same round. The failure shows on the
  // next read, through finished_ or the deadline check.
  if (filled > 0) return filled;
  if (!pumped) return std::unexpected(pumped.error());
  if (result_ != CURLE_OK) return std::unexpected(failure_description());
  return 0;
}

// Also runs from the destructor. A second call finds easy_ and headers_ already null.
void HttpTransfer::finish() {
  if (attached_) {
    // A paused transfer is resumed first so that libcurl does not keep the pause for the next
    // request; what it delivers now is dropped with the rest.
    pending_.clear();
    pending_read_ = 0;
    if (paused_) curl_easy_pause(easy_, CURLPAUSE_CONT);
    // The easy handle must leave the multi handle before it is cleaned up below.
    curl_multi_remove_handle(multi_, easy_);
    attached_ = false;
  }
  // The connection stays in the multi handle's pool; the easy handle, with its state of this
  // request, goes.
  curl_easy_cleanup(easy_);
  easy_ = nullptr;
  paused_ = false;
  pending_.clear();
  pending_read_ = 0;
  curl_slist_free_all(headers_);
  headers_ = nullptr;
  form_.clear();
}

}  // namespace kestrune
