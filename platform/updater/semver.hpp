#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]) and their precedence, which decides
// whether an offered update is newer than this copy.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
  // Build metadata is checked for form and dropped: it takes no part in precedence.
};

// Nothing unless the whole text is a version: no "v" prefix, no leading zeros in numbers or
// numeric pre-release identifiers, no empty identifiers.
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence: numbers in order, then a pre-release below its release, then the pre-release
// identifiers one by one (numeric below alphanumeric, numbers by value, texts by bytes, a
// shorter list below a longer one that starts with it).
std::strong_ordering semver_precedence(const SemVer& a, const SemVer& b);

}  // namespace kestrune
