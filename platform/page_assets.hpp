#pragma once
// The page's files decoded once at start-up and served from memory by both hosts.

#include <expected>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/page_files.hpp"

namespace kestrune {

struct ServedFile {
  std::string mime;
  std::string body;
};

struct PageAssets {
  std::map<std::string, ServedFile, std::less<>> files;  // by URL path

  // "/" names the index; anything else must match a file's path exactly.
  const ServedFile* find(std::string_view path) const;
};

// Fails when a file does not decode to exactly its recorded size.
std::expected<PageAssets, std::string> decode_page_files(std::span<const PageFile> files);

}  // namespace kestrune
