#pragma once
// The host's UpdateService: checks the update server's manifest only when asked, keeps a newer
// update it finds, and installs the kept update over the program, one install at a time. The
// manifest address, the key and the program are fixed when the updater is made.

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell_services.hpp"
#include "platform/updater/download_event.hpp"
#include "platform/updater/minisign.hpp"
#include "platform/updater/update_manifest.hpp"
#include "platform/updater/update_transfer.hpp"

namespace kestrune {

struct UpdaterSettings {
  std::string manifest_url;  // empty: this build has no update server
  std::optional<MinisignPublicKey> public_key;
  std::filesystem::path program;  // the file an install replaces
  TransferLimits manifest_limits{.max_bytes = 1 << 20, .total_timeout = std::chrono::seconds(30)};
  TransferLimits payload_limits{.max_bytes = std::uint64_t{512} << 20,
                                .low_speed_bytes = 1024,
                                .low_speed_time = std::chrono::seconds(30)};
};

// The settings for a configured manifest address and key. An empty address means no update
// server (the key is then not used); otherwise the address must be one the updater may fetch
// and the key must parse.
std::expected<UpdaterSettings, std::string> make_updater_settings(std::string manifest_url,
                                                                  std::string_view public_key,
                                                                  std::filesystem::path program);

class Updater final : public UpdateService {
 public:
  explicit Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}

  std::expected<std::optional<UpdateFound>, std::string> check() override;
  std::expected<void, std::string> install(const Channel& events) override;
  std::expected<void, std::string> install(const DownloadEvents& events);

 private:
  struct Kept {
    UpdateManifest manifest;
    MinisignSignature signature;
  };

  std::expected<std::optional<Kept>, std::string> fetch_newer() const;

  const UpdaterSettings settings_;
  std::mutex lock_;
  std::optional<Kept> kept_;
  bool installing_ = false;
};

}  // namespace kestrune
