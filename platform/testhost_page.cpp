#include "platform/testhost_page.hpp"

#include <algorithm>
#include <cctype>

namespace kestrune {
namespace {

std::size_t find_ignoring_case(std::string_view text, std::string_view needle) {
  const auto match = std::ranges::search(text, needle, [](unsigned char a, unsigned char b) {
    return std::tolower(a) == std::tolower(b);
  });
  return match.empty() ? std::string_view::npos
                       : static_cast<std::size_t>(match.begin() - text.begin());
}

}  // namespace

std::string with_bridge_tag(std::string_view html) {
  const std::string tag = "<script src=\"" + std::string(kBridgeScriptPath) + "\"></script>";
  std::size_t at = find_ignoring_case(html, "<script");
  if (at == std::string_view::npos) at = find_ignoring_case(html, "</head>");
  if (at == std::string_view::npos) at = 0;
  std::string out(html.substr(0, at));
  out += tag;
  out += html.substr(at);
  return out;
}

}  // namespace kestrune
