#pragma once
// The loopback test host's command line:
//   kestrune-testhost --data-dir DIR [--port N] [--save-dir DIR | --save-cancel]
//                     [--terminal-ports V3,V2]

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/endpoints.hpp"

namespace kestrune {

struct TesthostOptions {
  std::filesystem::path data_dir;                 // the application data folder itself
  std::uint16_t port = 0;                         // 0: an ephemeral port
  std::optional<std::filesystem::path> save_dir;  // every save dialog answers DIR/suggested-name
  bool save_cancel = false;                       // every save dialog is cancelled
  Endpoints endpoints;                            // the product's unless an option names others
};

std::expected<TesthostOptions, std::string> read_testhost_options(
    std::span<const std::string_view> args);

}  // namespace kestrune
