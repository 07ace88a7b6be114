#pragma once
// The page's files as the build compiled them into the program: each one stored either as is
// (fonts, already compressed) or brotli-compressed, with its decoded size.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrune {

enum class StoredEncoding : std::uint8_t { identity, brotli };

struct PageFile {
  std::string_view path;  // "/index.html", "/assets/..."
  std::string_view mime;
  StoredEncoding encoding;
  std::span<const unsigned char> stored;
  std::size_t size;  // decoded size
};

// Defined by the generated source of the build.
std::span<const PageFile> embedded_page_files();

}  // namespace kestrune
