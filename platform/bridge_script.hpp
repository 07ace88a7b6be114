#pragma once
// The scripts that give the page `window.__kestrune` before its own module runs: one shared
// core (calls, channels, answers) and one transport per host.

#include <string>
#include <string_view>

namespace kestrune {

// Window host: calls go to the script message handler "kestrune" with the key; the host hands
// back batches of answers and channel messages through window.__kestruneDeliver(text).
std::string window_bridge_script(std::string_view key);

// Loopback test host: calls are POST /__invoke with the token read from the URL fragment;
// each answer is NDJSON, channel lines first.
std::string testhost_bridge_script();

}  // namespace kestrune
