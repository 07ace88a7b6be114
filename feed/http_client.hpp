#pragma once
// The blocking HTTP client of the market-data sources: one request at a time per caller
// thread, through the proxy route of the request's host, answering every HTTP status. One
// client is shared by all threads of its owner; it keeps one HTTP agent (a pool of handles
// with their connections) per route for its whole life.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "feed/environment_proxy.hpp"
#include "feed/http_records.hpp"
#include "feed/system_proxy.hpp"

namespace kestrune {

// What tests change; every command uses the defaults.
struct HttpClientOptions {
  EnvironmentLookup environment = process_environment();
  SystemProxySource system_proxy = no_system_proxy_source();
  BodyLimits body_limits;
  std::chrono::milliseconds connect_limit{10'000};
  std::chrono::milliseconds loopback_head_limit{900'000};
  std::chrono::milliseconds remote_head_limit{60'000};
  std::chrono::milliseconds body_limit{900'000};
  std::string ca_file;                      // empty: the system's CA store
  std::vector<std::string> loopback_names;  // "host:port" entries that resolve to 127.0.0.1
};

// The client's agents, for tests: the route key (none for direct and automatic configuration)
// and the limit on the response head.
struct HttpAgentView {
  std::optional<std::string> key;
  std::chrono::milliseconds head_limit;
  friend bool operator==(const HttpAgentView&, const HttpAgentView&) = default;
};

struct HttpClientState;

// Shared by every thread of its owner; moved, never copied.
class HttpClient {
 public:
  explicit HttpClient(std::unique_ptr<HttpClientState> state);
  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

 private:
  friend std::expected<HttpResponse, HttpFailure> send_http_request(const HttpClient& client,
                                                                    HttpRequest request);
  friend std::vector<HttpAgentView> http_agents(const HttpClient& client);
  std::unique_ptr<HttpClientState> state_;
};

// Reads the environment's proxy now.
HttpClient new_http_client(HttpClientOptions options = {});

// An answer of any status, its body not yet read; a failure only when no answer came.
std::expected<HttpResponse, HttpFailure> send_http_request(const HttpClient& client,
                                                           HttpRequest request);

std::vector<HttpAgentView> http_agents(const HttpClient& client);

}  // namespace kestrune
