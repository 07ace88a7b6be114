#pragma once
// Appending a piece of bounded length straight into the text's buffer: one capacity check
// instead of one library call per fragment, which is most of a writer's time otherwise.

#include <cstddef>
#include <string>

namespace kestrune::json {

// `fill` gets where to write at most `max_bytes` and returns the end of what it wrote.
template <class Fill>
void append_with(std::string& out, std::size_t max_bytes, Fill&& fill) {
  const std::size_t old_size = out.size();
  out.resize_and_overwrite(old_size + max_bytes, [&](char* data, std::size_t) {
    return static_cast<std::size_t>(fill(data + old_size) - data);
  });
}

}  // namespace kestrune::json
