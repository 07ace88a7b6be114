#pragma once
// The fixed configuration the program is built with.

#include <string_view>

#include "app/update_endpoint.hpp"

namespace kestrune {

struct AppConfig {
  static constexpr std::string_view product_name = "Kestrune";  // also the window title
  static constexpr std::string_view version = "1.0.6";
  static constexpr std::string_view identifier = "it.tarvon.kestrune";  // names the data folder
  static constexpr std::string_view window_label = "main";
  static constexpr std::string_view window_page = "index.html";
  static constexpr int window_width = 1280;
  static constexpr int window_height = 800;
  static constexpr int window_min_width = 960;
  static constexpr int window_min_height = 600;
  // Both hosts reach the core without the network from the page's point of view: the window
  // through a script message handler, the test host on the page's own origin.
  static constexpr std::string_view content_security_policy =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data:; font-src 'self'; connect-src 'self'";
  // The update server ("https://host[:port]", empty when this build has none), its manifest's
  // path, and the base64 minisign public-key file that updates must be signed with.
  static constexpr std::string_view update_origin = build_settings::update_origin;
  static constexpr std::string_view update_manifest_path = "/updates/latest.json";
  static constexpr std::string_view update_public_key = build_settings::update_public_key;
};

}  // namespace kestrune
