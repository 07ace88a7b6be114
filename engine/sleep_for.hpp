#pragma once
// The sleep of a retry, injectable so that tests record the waits instead of sleeping.

#include <chrono>
#include <functional>

namespace kestrune {

using SleepFor = std::function<void(std::chrono::milliseconds)>;

}  // namespace kestrune
