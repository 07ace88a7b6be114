#pragma once
// A start-up that cannot go on writes one line to standard error and exits with code 101.

#include <string_view>

namespace kestrune {

inline constexpr int kStartupFailureExit = 101;

[[noreturn]] void fail_startup(std::string_view program, std::string_view reason);

}  // namespace kestrune
