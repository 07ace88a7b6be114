#pragma once
// The web view shows our page and nothing else: navigation only within our scheme, no new
// windows, every permission request denied, developer tools only in debug builds.

#include <webkit2/webkit2.h>

#include "platform/gobject_ref.hpp"

namespace kestrune {

GObjectRef<WebKitSettings> locked_down_settings();

// Connects the policy, new-window and permission handlers.
void lock_down(WebKitWebView* view);

}  // namespace kestrune
