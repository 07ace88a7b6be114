#pragma once
// The one-line cause of a transport failure. libcurl's texts hold neither "refused" nor
// "timeout", and the operating system's texts follow the user's locale: the words the callers
// look for are added here in fixed English.

#include <chrono>
#include <string>
#include <string_view>

#include "feed/proxy_route.hpp"

namespace kestrune {

// libcurl's description of a failed transfer: its error buffer, else the text of its code;
// " (Connection refused)" when the connection was refused, " (connect timeout)" when its
// connect limit expired.
std::string transfer_failure_description(int curl_code, std::string_view error_buffer,
                                         long os_errno);

// Our own limits on the response head and the body.
std::string head_timeout_description(std::chrono::milliseconds limit);
std::string body_timeout_description(std::chrono::milliseconds limit);

// The description with the route's suffix: the system proxy's address (anything up to its last
// "@" left out), or the hint about an automatic proxy configuration.
std::string route_failure_cause(std::string description, const ProxyRoute& route);

// Line breaks and other control characters become spaces; no trailing white space.
std::string one_line(std::string_view text);

}  // namespace kestrune
