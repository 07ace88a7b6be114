#pragma once
// One pooled libcurl multi handle that keeps its connection between requests, with a fresh easy
// handle for each request, driven on the caller's thread and read as a pull stream: the write
// callback fills the reader's buffer directly and pauses the transfer when the reader falls
// behind.
//
// A fresh easy handle per request, because libcurl (7.88.1, as Debian ships it) counts the
// silent resends of a request whose kept-alive connection died under it per easy handle and
// never resets the count when the handle is added again: a handle reused for every request
// would fail its sixth such drop at once. A new handle starts at zero on every version, and the
// connection pool belongs to the multi handle, so the connection is still reused.

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "feed/http_records.hpp"

namespace kestrune {

// Set on a handle once, when its agent creates it.
struct TransferSettings {
  std::string proxy;     // empty: no proxy
  std::string no_proxy;  // hosts reached without the proxy ("*": all)
  std::chrono::milliseconds connect_limit{10'000};
  std::chrono::milliseconds head_limit{60'000};
  std::chrono::milliseconds body_limit{900'000};
  std::string ca_file;                  // empty: the system's CA store
  const curl_slist* resolve = nullptr;  // host names pinned to addresses
  CURLSH* share = nullptr;
};

class HttpTransfer {
 public:
  explicit HttpTransfer(const TransferSettings& settings);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // Sends the request and waits for the head of the final answer (redirects followed): its
  // status, or the description of the failure.
  std::expected<std::uint16_t, std::string> begin(const HttpRequest& request);
  // The next bytes of the body; 0 at its end.
  std::expected<std::size_t, std::string> read(std::span<char> into);
  // Leaves the transfer; its connection is kept only when the body was read to its end.
  void finish();
  // The Content-Encoding header of the answer begun, as sent; the body is read undecoded.
  const std::string& content_encoding() const { return content_encoding_; }

 private:
  using Clock = std::chrono::steady_clock;

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_write(char* data, std::size_t size, std::size_t count, void* self);
  // Drives the transfer until `ready` holds or it ends; the description of a failure, or
  // `timeout()` when `deadline` passes first.
  template <class Ready, class Timeout>
  std::expected<void, std::string> pump(Ready ready, Clock::time_point deadline, Timeout timeout);
  std::string failure_description() const;
  // An easy handle with the agent's settings and this transfer's callbacks; null when libcurl
  // has no memory for one.
  CURL* new_easy_handle();

  TransferSettings settings_;
  CURL* easy_ = nullptr;  // during a request only
  CURLM* multi_;
  std::chrono::milliseconds head_limit_;
  std::chrono::milliseconds body_limit_;
  char error_[CURL_ERROR_SIZE] = {};

  // One request.
  std::string form_;
  curl_slist* headers_ = nullptr;
  bool attached_ = false;
  long answer_status_ = 0;  // of the answer whose head is arriving
  bool answer_redirects_ = false;
  std::string content_encoding_;
  bool head_done_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  Clock::time_point body_deadline_;

  // The body: the reader's buffer while it waits, else bytes kept for its next read.
  std::span<char> target_;
  std::size_t target_filled_ = 0;
  std::string pending_;
  std::size_t pending_read_ = 0;
  bool paused_ = false;
};

}  // namespace kestrune
