#pragma once
// Where the updater may connect: https anywhere, or plain http to 127.0.0.1 (a local test
// server), never through a proxy. A redirect may lead to https, or from loopback http to
// loopback http; never to another scheme.

#include <optional>
#include <string_view>

namespace kestrune {

enum class UpdateUrlKind : unsigned char { https, loopback_http };

// Nothing for any other address (another scheme, plain http elsewhere, not a URL).
std::optional<UpdateUrlKind> update_url_kind(std::string_view url);

bool update_redirect_allowed(std::string_view from, std::string_view to);

}  // namespace kestrune
