#include "feed/http_failure_cause.hpp"

#include <curl/curl.h>

#include <cerrno>

#include "engine/integer_text.hpp"

namespace kestrune {
namespace {

std::string duration_text(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  return ms % 1000 == 0 ? integer_text(ms / 1000) + " s" : integer_text(ms) + " ms";
}

}  // namespace

std::string one_line(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  while (line.ends_with(' ')) line.pop_back();
  return line;
}

std::string transfer_failure_description(int curl_code, std::string_view error_buffer,
                                         long os_errno) {
  const auto code = static_cast<CURLcode>(curl_code);
  std::string text = one_line(error_buffer);
  if (text.empty()) text = curl_easy_strerror(code);
  if (code == CURLE_COULDNT_CONNECT && os_errno == ECONNREFUSED &&
      text.find("refused") == std::string::npos) {
    text += " (Connection refused)";
  }
  if (code == CURLE_OPERATION_TIMEDOUT && text.find("timeout") == std::string::npos) {
    text += " (connect timeout)";
  }
  return text;
}

std::string head_timeout_description(std::chrono::milliseconds limit) {
  return "timeout: no response head within " + duration_text(limit);
}

std::string body_timeout_description(std::chrono::milliseconds limit) {
  return "timeout: the response body was not received within " + duration_text(limit);
}

std::string route_failure_cause(std::string description, const ProxyRoute& route) {
  switch (route.kind) {
    case ProxyRouteKind::system: {
      ProxyAddress shown = route.system_address.value_or(ProxyAddress{});
      if (const auto at = shown.host.rfind('@'); at != std::string::npos) {
        shown.host.erase(0, at + 1);
      }
      return description + ", through the system proxy at " + proxy_host_port(shown);
    }
    case ProxyRouteKind::auto_config:
      return description +
             "; the system uses an automatic proxy configuration, which Kestrune does not read, "
             "so set HTTPS_PROXY to the proxy's address";
    case ProxyRouteKind::loopback:
    case ProxyRouteKind::direct:
    case ProxyRouteKind::environment:
      break;
  }
  return description;
}

}  // namespace kestrune
