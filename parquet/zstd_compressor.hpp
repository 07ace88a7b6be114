#pragma once
// ZSTD compression of one page into one frame, with a compression context kept per thread and
// reused across pages and files.

#include <expected>
#include <string>
#include <string_view>

namespace kestrune::parquet {

inline constexpr int kZstdLevel = 3;

// Appends the frame to `out`; the library's error name on failure.
std::expected<void, std::string> append_zstd_frame(std::string& out, std::string_view bytes,
                                                   int level = kZstdLevel);

}  // namespace kestrune::parquet
