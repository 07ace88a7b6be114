#pragma once
// The Basic authorization value of a user name with an empty password.

#include <string>
#include <string_view>

namespace kestrune {

// Standard base64 (A-Z a-z 0-9 + /, "=" padding) of bytes.
std::string base64(std::string_view bytes);

// "Basic " and the base64 of "user:".
std::string basic_authorization(std::string_view user);

}  // namespace kestrune
