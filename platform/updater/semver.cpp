/*
 * Parses semantic version text and orders versions by precedence. parse_semver strips and checks
 * build metadata after '+', then splits prerelease identifiers after '-'. It then reads exactly
 * three dot-separated numbers with no leading zeros. semver_precedence compares major, minor and
 * patch, then prerelease identifiers one by one, where numeric ones compare as numbers and rank
 * below alphanumeric ones.
 */
#include "platform/updater/semver.hpp"

#include <algorithm>
#include <charconv>

namespace kestrune {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
  return std::ranges::all_of(text, is_digit);
}

std::optional<std::uint64_t> read_number(std::string_view text) {
  // "0" is allowed but "01" is not. from_chars also fails above 2^64-1, so oversized numbers are
  // refused too.
  if (text.empty() || !all_digits(text) || (text.size() > 1 && text[0] == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Dot-separated identifiers; `numeric_rule` refuses leading zeros in all-digit identifiers.
std::optional<std::vector<std::string>> read_identifiers(std::string_view text, bool numeric_rule) {
  std::vector<std::string> identifiers;
  for (;;) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || !std::ranges::all_of(part, is_identifier_char)) return std::nullopt;
    // Only prerelease identifiers refuse leading zeros: "1.0.0-01" fails, while "1.0.0+01" passes.
    if (numeric_rule && all_digits(part) && part.size() > 1 && part[0] == '0') return std::nullopt;
    identifiers.emplace_back(part);
    if (dot == std::string_view::npos) return identifiers;
    text.remove_prefix(dot + 1);
  }
}

std::strong_ordering identifier_precedence(const std::string& a, const std::string& b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // Without leading zeros, a longer digit string is the larger number, e.g. "10" > "9". Equal
    // lengths compare character by character.
    if (a.size() != b.size()) return a.size() <=> b.size();  // no leading zeros
    return a.compare(b) <=> 0;
  }
  // A numeric identifier ranks below an alphanumeric one, e.g. "1" < "alpha".
  if (a_numeric != b_numeric)
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  // '-' is searched only after the build part is cut, so a '-' inside build metadata never starts
  // a prerelease.
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    if (!read_identifiers(text.substr(plus + 1), false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  SemVer version;
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto prerelease = read_identifiers(text.substr(dash + 1), true);
    if (!prerelease) return std::nullopt;
    version.prerelease = std::move(*prerelease);
    text = text.substr(0, dash);
  }
  const std::size_t first_dot = text.find('.');
  const std::size_t second_dot = text.find('.', first_dot + 1);
  if (first_dot == std::string_view::npos || second_dot == std::string_view::npos) {
    return std::nullopt;
  }
  auto major = read_number(text.substr(0, first_dot));
  auto minor = read_number(text.substr(first_dot + 1, second_dot - first_dot - 1));
  auto patch = read_number(text.substr(second_dot + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering semver_precedence(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A version without a prerelease ranks above one with a prerelease, e.g. 1.0.0 > 1.0.0-rc.1.
  if (a.prerelease.empty() != b.prerelease.empty()) {
    return a.prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  const std::size_t common = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto c = identifier_precedence(a.prerelease[i], b.prerelease[i]); c != 0) return c;
  }
  // When all shared identifiers tie, the longer list ranks higher, e.g. 1.0.0-alpha <
  // 1.0.0-alpha.1.
  return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace kestrune
