#pragma once
// The index as the loopback test host serves it: a classic script tag for the bridge ahead of
// the page's own scripts, so `window.__kestrune` exists before the page's module runs.

#include <string>
#include <string_view>

namespace kestrune {

inline constexpr std::string_view kBridgeScriptPath = "/__bridge.js";

std::string with_bridge_tag(std::string_view html);

}  // namespace kestrune
