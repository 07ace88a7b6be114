/*
 * Parses the test host's arguments into TesthostOptions in one pass, then checks how the options
 * combine. Every option but --save-cancel takes the next argument as its value, which must be
 * present and non-empty; a later repeat of an option overwrites the earlier value. Errors come
 * back as text naming the offending option.
 */
#include "platform/testhost_options.hpp"

#include <charconv>
#include <utility>

namespace kestrune {
namespace {

// Accepts only a whole decimal number that fits 16 bits: "8080" gives 8080, while "65536"
// overflows and "80x" leaves text unread, both giving nothing.
std::optional<std::uint16_t> read_port(std::string_view text) {
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

// "V3,V2": two ports from 1 to 65535.
std::optional<std::pair<std::uint16_t, std::uint16_t>> read_port_pair(std::string_view text) {
  // Splits at the first comma, so "1,2,3" fails because "2,3" does not read as one port.
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto v3 = read_port(text.substr(0, comma));
  const auto v2 = read_port(text.substr(comma + 1));
  // Zero is refused here, unlike --port where it means an ephemeral port.
  if (!v3 || !v2 || *v3 == 0 || *v2 == 0) return std::nullopt;
  return std::pair{*v3, *v2};
}

}  // namespace

std::expected<TesthostOptions, std::string> read_testhost_options(
    std::span<const std::string_view> args) {
  TesthostOptions options;
  bool has_data_dir = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view name = args[i];
    if (name == "--save-cancel") {
      options.save_cancel = true;
      continue;
    }
    if (name != "--data-dir" && name != "--port" && name != "--save-dir" &&
        name != "--update-url" && name != "--update-key" && name != "--databento-url" &&
        name != "--terminal-ports") {
      return std::unexpected("unknown option " + std::string(name));
    }
    // A value is taken even when it starts with dashes, so "--data-dir --port" makes "--port" the
    // data folder.
    if (i + 1 == args.size() || args[i + 1].empty()) {
      return std::unexpected("option " + std::string(name) + " needs a value");
    }
    const std::string_view value = args[++i];
    if (name == "--data-dir") {
      options.data_dir = value;
      has_data_dir = true;
    } else if (name == "--save-dir") {
      options.save_dir = std::filesystem::path(value);
    } else if (name == "--terminal-ports") {
      options.terminal_ports = read_port_pair(value);
      if (!options.terminal_ports) {
        return std::unexpected("--terminal-ports needs two ports V3,V2 from 1 to 65535, not " +
                               std::string(value));
      }
    } else if (name == "--update-url") {
      options.update_url = value;
    } else if (name == "--update-key") {
      options.update_key = value;
    } else if (name == "--databento-url") {
      options.databento_url = std::string(value);
    } else if (auto port = read_port(value)) {
      options.port = *port;
    } else {
      return std::unexpected("--port needs a number from 0 to 65535, not " + std::string(value));
    }
  }
  if (!has_data_dir) return std::unexpected("--data-dir DIR is required");
  if (options.save_dir && options.save_cancel) {
    return std::unexpected("--save-dir and --save-cancel exclude each other");
  }
  if (options.update_url.empty() != options.update_key.empty()) {
    return std::unexpected("--update-url and --update-key go together");
  }
  return options;
}

}  // namespace kestrune
