/*
 * Turns the update manifest's JSON into an UpdateManifest. Only this platform's url and signature
 * are kept from the "platforms" map, and then the version and the payload address are checked.
 * manifest_from_json reads the top-level record and hands "platforms" to this_platform_from_json.
 * That function picks the kUpdatePlatform member and reads it with platform_entry_from_json.
 * read_update_manifest then parses the version text into semver and refuses addresses that
 * update_url_kind rejects.
 */
#include "platform/updater/update_manifest.hpp"

#include <utility>

#include "json/read.hpp"
#include "platform/updater/update_url.hpp"

namespace kestrune {
namespace {

struct PlatformEntry {
  std::string url;
  std::string signature;
};

json::Read<PlatformEntry> platform_entry_from_json(const json::Value& value, json::Mode mode) {
  PlatformEntry entry;
  auto status = json::read_record(value, mode, "struct PlatformEntry",
                                  json::required("url", entry.url, json::read_string),
                                  json::required("signature", entry.signature, json::read_string));
  if (!status) return std::unexpected(std::move(status.error()));
  return entry;
}

// This platform's entry of the "platforms" map.
json::Read<PlatformEntry> this_platform_from_json(const json::Value& value, json::Mode mode) {
  if (value.kind() != json::Kind::object)
    return std::unexpected(json::invalid_type(value, mode, "a map"));
  // Every member is scanned instead of stopping at the first match, so a platform name given twice
  // is refused rather than one copy winning.
  const json::Member* found = nullptr;
  for (const json::Member& member : value.as_object()) {
    if (member.name != kUpdatePlatform) continue;
    if (found != nullptr) return std::unexpected(json::duplicate_field(member, mode));
    found = &member;
  }
  if (found == nullptr) {
    return std::unexpected(
        json::read_error(value.end(), mode, "no update for " + std::string(kUpdatePlatform)));
  }
  return platform_entry_from_json(found->value, mode);
}

json::Read<UpdateManifest> manifest_from_json(const json::Value& value, json::Mode mode) {
  UpdateManifest manifest;
  // The platform entry is read into a local. It is moved into the manifest's flat url and
  // signature fields only after the whole record has been read.
  PlatformEntry entry;
  auto status = json::read_record(value, mode, "struct UpdateManifest",
                                  json::required("version", manifest.version, json::read_string),
                                  json::optional("notes", manifest.notes, json::read_string),
                                  json::optional("pub_date", manifest.pub_date, json::read_string),
                                  json::required("platforms", entry, this_platform_from_json));
  if (!status) return std::unexpected(std::move(status.error()));
  manifest.url = std::move(entry.url);
  manifest.signature = std::move(entry.signature);
  return manifest;
}

}  // namespace

std::expected<UpdateManifest, std::string> read_update_manifest(std::string_view text) {
  auto manifest = json::read_text(text, manifest_from_json);
  if (!manifest)
    return std::unexpected("the update manifest is not valid: " + manifest.error().text());
  // The version text is kept as given for messages and UpdateFound, beside the parsed form that is
  // used for comparison.
  auto version = parse_semver(manifest->version);
  if (!version) {
    return std::unexpected("the update manifest's version " + manifest->version +
                           " is not a semantic version");
  }
  manifest->semver = std::move(*version);
  if (!update_url_kind(manifest->url)) {
    return std::unexpected("the update's address " + manifest->url +
                           " is neither https nor http to 127.0.0.1");
  }
  return std::move(*manifest);
}

}  // namespace kestrune
