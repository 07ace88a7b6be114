#pragma once
// What the transport's tests share: a client that sees no proxy of the real environment, and
// short ways to send and read.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>

#include "feed/body_reader.hpp"
#include "feed/http_client.hpp"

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
  auto text = read_body_text(std::move(*response));
  if (!text) return {status, "", text.error().cause};
  return {status, std::move(*text), ""};
}

// A port on 127.0.0.1 that refuses connections: bound, never listening, held until destroyed.
class RefusingPort {
 public:
  RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { ::close(socket_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  int socket_;
  std::uint16_t port_ = 0;
};

}  // namespace kestrune::testing
