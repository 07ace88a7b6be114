#pragma once
// The `kestrune` scheme: the page's files served from memory to the web view at
// kestrune://localhost/, each with the content security policy as a response header.

#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/page_assets.hpp"

namespace kestrune {

inline constexpr std::string_view kPageScheme = "kestrune";
inline constexpr std::string_view kPageOrigin = "kestrune://localhost";

// True for URLs of our own page (kestrune://localhost/...).
bool is_page_url(std::string_view url);

// `assets` must outlive the context.
void register_page_scheme(WebKitWebContext* context, const PageAssets& assets);

}  // namespace kestrune
