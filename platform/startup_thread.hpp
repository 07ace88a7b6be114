#pragma once
// Start-up's context is built on a thread of its own with a stack of known size, whatever the
// main thread's limit is; the main thread waits for it.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace kestrune {

inline constexpr std::size_t kStartupStackBytes = std::size_t{8} << 20;

// Runs `work` on a new thread reserving `stack_bytes` of stack and joins it; an exception of
// `work` is thrown again here. Fails with the operating system's reason when the thread
// cannot be made.
std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes,
                                                          std::move_only_function<void()> work);

}  // namespace kestrune
