#pragma once
// A libcurl share handle for the DNS cache and TLS sessions of one HTTP client, with the locks
// libcurl asks for. Connections are not shared: libcurl does not support a connection cache
// used by concurrent threads.

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace kestrune {

class CurlShare {
 public:
  CurlShare();
  ~CurlShare();
  CurlShare(const CurlShare&) = delete;
  CurlShare& operator=(const CurlShare&) = delete;

  CURLSH* handle() const { return handle_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);

  CURLSH* handle_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
};

}  // namespace kestrune
