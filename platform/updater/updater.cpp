/*
 * Implements the update service. check fetches the manifest and keeps an offered version that
 * ranks above this build's, provided its signature names the configured key. install hands the
 * kept update to install_update. lock_ guards kept_ and installing_. The fetch and the install
 * themselves run outside the lock: check replaces kept_ only after its fetch ends, and install
 * copies what it needs into an InstallRequest before downloading. install needs an earlier check
 * that found an update.
 */
#include "platform/updater/updater.hpp"

#include <utility>

#include "app/app_config.hpp"
#include "app/call.hpp"
#include "platform/updater/semver.hpp"
#include "platform/updater/update_install.hpp"
#include "platform/updater/update_url.hpp"

namespace kestrune {
namespace {

bool newer_than_this_copy(const SemVer& offered) {
  // Parsed once. If this build's own version does not parse, nothing is ever newer, so no update
  // is ever offered.
  static const std::optional<SemVer> current = parse_semver(AppConfig::version);
  // For example, 1.0.7 is newer than 1.0.6, while 1.0.7-rc.1 is not newer than 1.0.7.
  return current && semver_precedence(offered, *current) > 0;
}

}  // namespace

std::expected<UpdaterSettings, std::string> make_updater_settings(std::string manifest_url,
                                                                  std::string_view public_key,
                                                                  std::filesystem::path program) {
  UpdaterSettings settings;
  settings.program = std::move(program);
  // An empty address gives settings with no manifest address and no key, and the key text is
  // ignored. fetch_newer then reports that no update server is configured.
  if (manifest_url.empty()) return settings;
  if (!update_url_kind(manifest_url)) {
    return std::unexpected("the update server address " + manifest_url +
                           " is neither https nor http to 127.0.0.1");
  }
  auto key = parse_minisign_public_key(public_key);
  if (!key) return std::unexpected("the update public key cannot be used: " + key.error());
  settings.manifest_url = std::move(manifest_url);
  settings.public_key = *key;
  return settings;
}

std::expected<std::optional<Updater::Kept>, std::string> Updater::fetch_newer() const {
  if (settings_.manifest_url.empty() || !settings_.public_key) {
    return std::unexpected("this build has no update server configured");
  }
  std::string text;
  TransferSink sink{
      .started = [](std::optional<std::uint64_t>) -> std::expected<void, std::string> {
        return {};
      },
      .chunk = [&text](std::span<const std::uint8_t> bytes) -> std::expected<void, std::string> {
        text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return {};
      },
  };
  if (auto got = update_http_get(settings_.manifest_url, settings_.manifest_limits, sink); !got) {
    return std::unexpected("cannot check for updates at " + got.error());
  }
  auto manifest = read_update_manifest(text);
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  // An equal or older version is not an error. The empty optional tells check there is nothing to
  // offer.
  if (!newer_than_this_copy(manifest->semver)) return std::optional<Kept>();
  auto signature = parse_minisign_signature(manifest->signature);
  if (!signature) return std::unexpected("update " + manifest->version + ": " + signature.error());
  // Only the key id is compared here, before any download. The signature itself is verified by
  // install_update after the payload has arrived.
  if (signature->key_id != settings_.public_key->key_id) {
    return std::unexpected("update " + manifest->version + " is signed with key " +
                           minisign_key_id_text(signature->key_id) + ", not with this copy's key " +
                           minisign_key_id_text(settings_.public_key->key_id));
  }
  return std::optional<Kept>(Kept{std::move(*manifest), std::move(*signature)});
}

std::expected<std::optional<UpdateFound>, std::string> Updater::check() {
  // The fetch runs without the lock, so install's checks are not held up while the server answers.
  auto found = fetch_newer();
  std::lock_guard guard(lock_);
  // Every check, whether it failed or found nothing newer, drops the update kept before.
  kept_.reset();
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) return std::optional<UpdateFound>();
  kept_ = std::move(**found);
  const UpdateManifest& manifest = kept_->manifest;
  return UpdateFound{manifest.version, std::string(AppConfig::version), manifest.pub_date,
                     manifest.notes};
}

// Forwards each DownloadEvent to the channel as JSON.
std::expected<void, std::string> Updater::install(const Channel& events) {
  return install(
      [&events](const DownloadEvent& event) { events.send(download_event_json(event)); });
}

std::expected<void, std::string> Updater::install(const DownloadEvents& events) {
  InstallRequest request;
  {
    std::lock_guard guard(lock_);
    if (installing_) return std::unexpected("an update is already being installed");
    if (!kept_) return std::unexpected("no update has been found to install");
    // The values are copied under the lock, so the install works from a snapshot even if a later
    // check replaces kept_.
    request = InstallRequest{kept_->manifest.url, kept_->signature, *settings_.public_key,
                             settings_.program, settings_.payload_limits};
    installing_ = true;
  }
  // Cleared on every way out, a fault included.
  struct Installing {
    Updater& updater;
    ~Installing() {
      std::lock_guard guard(updater.lock_);
      updater.installing_ = false;
    }
  } installing{*this};
  auto installed = install_update(request, events);
  return installed;
}

}  // namespace kestrune
