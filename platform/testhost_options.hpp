#pragma once
// The loopback test host's command line:
//   kestrune-testhost --data-dir DIR [--port N] [--save-dir DIR | --save-cancel]
//                     [--update-url MANIFEST_URL --update-key KEY] [--databento-url URL]
//                     [--terminal-ports V3,V2]

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kestrune {

struct TesthostOptions {
  std::filesystem::path data_dir;                 // the application data folder itself
  std::uint16_t port = 0;                         // 0: an ephemeral port
  std::optional<std::filesystem::path> save_dir;  // every save dialog answers DIR/suggested-name
  bool save_cancel = false;                       // every save dialog is cancelled
  // The update server's manifest and its key (base64 of a minisign public-key file); without
  // them the host has no update server.
  std::string update_url;
  std::string update_key;
  std::optional<std::string> databento_url;  // in place of the product's service
  // The Terminal's v3 and v2 ports in place of the product's.
  std::optional<std::pair<std::uint16_t, std::uint16_t>> terminal_ports;
};

std::expected<TesthostOptions, std::string> read_testhost_options(
    std::span<const std::string_view> args);

}  // namespace kestrune
