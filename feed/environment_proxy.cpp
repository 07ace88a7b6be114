#include "feed/environment_proxy.hpp"

#include <curl/curl.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace kestrune {

EnvironmentLookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

bool is_acceptable_proxy_url(std::string_view url) {
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle || url.find('\0') != std::string_view::npos) return false;
  const unsigned flags = CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME;
  if (curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), flags) != CURLUE_OK) {
    return false;
  }
  char* scheme = nullptr;
  char* host = nullptr;
  const bool parsed = curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, flags) == CURLUE_OK &&
                      curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
  bool acceptable = false;
  if (parsed && host != nullptr && *host != '\0') {
    const std::string_view name(scheme);
    acceptable = name == "http" || name == "https" || name == "socks4" || name == "socks4a" ||
                 name == "socks5" || name == "socks5h";
  }
  curl_free(scheme);
  curl_free(host);
  return acceptable;
}

std::optional<EnvironmentProxy> read_environment_proxy(const EnvironmentLookup& lookup) {
  constexpr std::array kProxyVariables = {"ALL_PROXY",   "all_proxy",  "HTTPS_PROXY",
                                          "https_proxy", "HTTP_PROXY", "http_proxy"};
  for (const char* name : kProxyVariables) {
    auto url = lookup(name);
    if (!url || !is_acceptable_proxy_url(*url)) continue;
    auto no_proxy = lookup("NO_PROXY");
    if (!no_proxy) no_proxy = lookup("no_proxy");
    return EnvironmentProxy{std::move(*url), no_proxy.value_or("")};
  }
  return std::nullopt;
}

}  // namespace kestrune
