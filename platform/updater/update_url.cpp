#include "platform/updater/update_url.hpp"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace kestrune {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// The text from libcurl is copied and then freed with curl_free. A part the URL lacks, or any
// parser error, gives nothing.
std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, 0) != CURLUE_OK) return std::nullopt;
  std::unique_ptr<char, TextDeleter> text(raw);
  return std::string(text.get());
}

}  // namespace

std::optional<UpdateUrlKind> update_url_kind(std::string_view url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) return std::nullopt;
  // Only absolute URLs with a scheme the text names itself.
  if (curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  const auto scheme = url_part(parsed.get(), CURLUPART_SCHEME);
  const auto host = url_part(parsed.get(), CURLUPART_HOST);
  if (!scheme || !host) return std::nullopt;
  if (*scheme == "https") return UpdateUrlKind::https;
  // The host is compared as text, so "localhost" or any other loopback address is not
  // loopback_http.
  if (*scheme == "http" && *host == "127.0.0.1") return UpdateUrlKind::loopback_http;
  return std::nullopt;
}

bool update_redirect_allowed(std::string_view from, std::string_view to) {
  const auto target = update_url_kind(to);
  if (target == UpdateUrlKind::https) return true;
  return target == UpdateUrlKind::loopback_http &&
         update_url_kind(from) == UpdateUrlKind::loopback_http;
}

}  // namespace kestrune
