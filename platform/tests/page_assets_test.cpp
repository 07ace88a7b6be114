/*
 * Tests decode_page_files, which turns the list of stored page files into a lookup of decoded
 * bodies and types by request path. It fails as a whole if a file is damaged or decodes to a size
 * other than the one recorded, or if there is no /index.html. Also checks that find matches paths
 * exactly, with "/" leading to the index.
 */
#include "platform/page_assets.hpp"

#include <gtest/gtest.h>

#include <array>

namespace kestrune {
namespace {

TEST(PageAssets, EveryEmbeddedFileDecodesWithAKnownType) {
  const auto assets = decode_page_files(embedded_page_files());
  ASSERT_TRUE(assets) << assets.error();
  ASSERT_NE(assets->find("/index.html"), nullptr);
  // "/" yields the very same entry as "/index.html", not a copy.
  EXPECT_EQ(assets->find("/"), assets->find("/index.html"));
  EXPECT_EQ(assets->find("/index.html")->mime, "text/html; charset=utf-8");
  EXPECT_NE(assets->find("/index.html")->body.find("<div id=\"root\">"), std::string::npos);
  // Every embedded path is the index or lies under /assets/, and its type follows its extension.
  for (const auto& [path, file] : assets->files) {
    EXPECT_TRUE(path.starts_with("/index.html") || path.starts_with("/assets/")) << path;
    if (path.ends_with(".js")) {
      EXPECT_EQ(file.mime, "text/javascript; charset=utf-8") << path;
    }
    if (path.ends_with(".css")) {
      EXPECT_EQ(file.mime, "text/css; charset=utf-8") << path;
    }
    if (path.ends_with(".woff2")) {
      EXPECT_EQ(file.mime, "font/woff2") << path;
    }
  }
}

TEST(PageAssets, UnknownPathsAreNotServed) {
  const auto assets = decode_page_files(embedded_page_files());
  ASSERT_TRUE(assets);
  // Lookup is exact: no case folding, no trailing-slash or dot-segment handling, no added leading
  // slash and no extension guessing.
  for (const char* path : {"", "/index", "/assets", "/assets/", "/../index.html", "index.html",
                           "/INDEX.HTML", "/index.html/"}) {
    EXPECT_EQ(assets->find(path), nullptr) << path;
  }
}

TEST(PageAssets, DamagedOrResizedFilesFailTheStart) {
  // "hi" as a one-block brotli stream.
  constexpr std::array<unsigned char, 6> kBrotliHi = {0x8b, 0x00, 0x80, 0x68, 0x69, 0x03};
  constexpr std::array<unsigned char, 3> kDamaged = {0xff, 0xff, 0xff};
  constexpr std::array<unsigned char, 2> kRaw = {'h', 'i'};
  struct Case {
    const char* name;
    // A PageFile gives path, type, stored encoding, stored bytes and decoded size. Here 2 matches
    // "hi", so declaring 1 or 3 must fail.
    PageFile file;
    bool ok;
  };
  const Case cases[] = {
      {"brotli", {"/index.html", "text/html", StoredEncoding::brotli, kBrotliHi, 2}, true},
      {"brotli too long",
       {"/index.html", "text/html", StoredEncoding::brotli, kBrotliHi, 3},
       false},
      {"brotli too short",
       {"/index.html", "text/html", StoredEncoding::brotli, kBrotliHi, 1},
       false},
      {"damaged", {"/index.html", "text/html", StoredEncoding::brotli, kDamaged, 2}, false},
      {"raw", {"/index.html", "text/html", StoredEncoding::identity, kRaw, 2}, true},
      {"raw resized", {"/index.html", "text/html", StoredEncoding::identity, kRaw, 3}, false},
  };
  for (const Case& c : cases) {
    // Each case is decoded as a one-file page at /index.html, so a success can be looked up at
    // "/".
    const auto assets = decode_page_files(std::span(&c.file, 1));
    EXPECT_EQ(assets.has_value(), c.ok) << c.name;
    if (assets) {
      EXPECT_EQ(assets->find("/")->body, "hi") << c.name;
    }
  }
}

TEST(PageAssets, APageWithoutIndexFailsTheStart) {
  constexpr std::array<unsigned char, 2> kRaw = {'h', 'i'};
  const PageFile file{"/assets/a.js", "text/javascript", StoredEncoding::identity, kRaw, 2};
  // The bytes decode fine, but a set without /index.html is refused.
  EXPECT_FALSE(decode_page_files(std::span(&file, 1)));
}

}  // namespace
}  // namespace kestrune
