#pragma once
// Headers on every page file either host serves: the content security policy, and no
// sniffing, caching or cross-origin use.

#include <string_view>

#include "app/app_config.hpp"

namespace kestrune {

struct HeaderLine {
  std::string_view name;
  std::string_view value;
};

inline constexpr HeaderLine kPageResponseHeaders[] = {
    {"Content-Security-Policy", AppConfig::content_security_policy},
    {"X-Content-Type-Options", "nosniff"},
    {"Cross-Origin-Resource-Policy", "same-origin"},
    {"Cache-Control", "no-store"},
};

}  // namespace kestrune
