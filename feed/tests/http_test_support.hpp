#pragma once
// What the transport's tests share: a client that sees no proxy of the real environment, and
// short ways to send and read.

#include <cstdint>
#include <map>
#include <string>

#include "feed/body_reader.hpp"
#include "feed/http_client.hpp"
#include "feed/testing/loopback_ports.hpp"

namespace kestrune::testing {

// Nothing of the process environment leaks into a test.
inline EnvironmentLookup fake_environment(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

inline HttpClientOptions isolated_options() {
  HttpClientOptions options;
  options.environment = fake_environment({});
  return options;
}

// As large as the application's largest page.
inline constexpr std::uint64_t kTestTextLimit = std::uint64_t{1} << 30;

inline HttpRequest get(std::string url) {
  return {std::move(url), std::nullopt, std::nullopt};
}

// The status and text of an answer, or the failure's cause.
struct Answer {
  std::uint16_t status = 0;
  std::string text;
  std::string failure;
};

inline Answer send_and_read(const HttpClient& client, HttpRequest request) {
  auto response = send_http_request(client, std::move(request));
  if (!response) return {0, "", response.error().cause};
  const std::uint16_t status = response->status;
  auto text = read_body_text(std::move(*response), kTestTextLimit);
  if (!text) return {status, "", text.error().cause};
  return {status, std::move(*text), ""};
}

}  // namespace kestrune::testing
