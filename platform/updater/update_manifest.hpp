#pragma once
// The update server's manifest, "/updates/latest.json":
//   {"version": "1.0.7", "notes": "…", "pub_date": "…",
//    "platforms": {"linux-x86_64": {"url": "https://…", "signature": "<base64 of a .minisig>"}}}
// notes and pub_date may be missing or null; entries of other platforms are skipped.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/updater/semver.hpp"

namespace kestrune {

inline constexpr std::string_view kUpdatePlatform = "linux-x86_64";

struct UpdateManifest {
  std::string version;
  SemVer semver;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;        // this platform's payload
  std::string signature;  // base64 of the whole minisign signature file
};

// Refuses what the JSON reader refuses (a member given twice included), a version that is not a
// semantic version, a manifest without this platform and a payload address the updater may not
// fetch.
std::expected<UpdateManifest, std::string> read_update_manifest(std::string_view text);

}  // namespace kestrune
