/*
 * Tests read_update_manifest, which reads the update server's JSON manifest. It keeps the version,
 * also parsed as a semantic version, the notes, the publish date, and this platform's download
 * address and signature. Other platforms' entries and unknown fields are ignored. Duplicate,
 * missing or mistyped fields are refused, as are a version that isn't semantic and an address that
 * is neither https nor plain http to the loopback address.
 */
#include "platform/updater/update_manifest.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

TEST(UpdateManifest, ReadsThisPlatformsEntry) {
  // The other platform's url is a number, yet the read succeeds, so only the linux-x86_64 entry is
  // checked for type.
  auto manifest = read_update_manifest(R"({
    "version": "1.0.7", "notes": "Fixes.", "pub_date": "2026-01-01T00:00:00Z", "extra": [1],
    "platforms": {
      "darwin-aarch64": {"url": 5},
      "linux-x86_64": {"url": "https://updates.example.com/kestrune-1.0.7", "signature": "c2ln"}
    }})");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version, "1.0.7");
  // The version text is parsed too; its patch part is 7.
  EXPECT_EQ(manifest->semver.patch, 7u);
  EXPECT_EQ(manifest->notes, "Fixes.");
  EXPECT_EQ(manifest->pub_date, "2026-01-01T00:00:00Z");
  EXPECT_EQ(manifest->url, "https://updates.example.com/kestrune-1.0.7");
  EXPECT_EQ(manifest->signature, "c2ln");

  // Null notes and a missing publish date both read as absent, and an empty signature is not
  // refused at this stage.
  auto bare = read_update_manifest(
      R"({"version":"1.0.7","notes":null,"platforms":{"linux-x86_64":{"url":"http://127.0.0.1:9/p","signature":""}}})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_FALSE(bare->notes);
  EXPECT_FALSE(bare->pub_date);
}

TEST(UpdateManifest, Refusals) {
  // A valid entry for this platform, reused by the cases that break something else.
  const std::string entry = R"("linux-x86_64":{"url":"https://u.example/p","signature":"s"})";
  struct Case {
    const char* what;
    std::string text;
    std::string error;  // the start of the message
  };
  // Only each message's start is compared. JSON errors share one prefix followed by the parser's
  // text, while the version and address checks have their own wording.
  const Case cases[] = {
      {"not JSON", "<html>", "the update manifest is not valid: expected value at line 1 column 1"},
      {"empty", "", "the update manifest is not valid: EOF while parsing a value"},
      {"version twice", R"({"version":"1.0.7","version":"1.0.8","platforms":{)" + entry + "}}",
       "the update manifest is not valid: duplicate field `version`"},
      {"platform twice", R"({"version":"1.0.7","platforms":{)" + entry + "," + entry + "}}",
       "the update manifest is not valid: duplicate field `linux-x86_64`"},
      {"no version", R"({"platforms":{)" + entry + "}}",
       "the update manifest is not valid: missing field `version`"},
      {"no platforms", R"({"version":"1.0.7"})",
       "the update manifest is not valid: missing field `platforms`"},
      {"no url", R"({"version":"1.0.7","platforms":{"linux-x86_64":{"signature":"s"}}})",
       "the update manifest is not valid: missing field `url`"},
      {"no signature", R"({"version":"1.0.7","platforms":{"linux-x86_64":{"url":"https://u/p"}}})",
       "the update manifest is not valid: missing field `signature`"},
      {"version a number", R"({"version":107,"platforms":{)" + entry + "}}",
       "the update manifest is not valid: invalid type"},
      {"notes a number", R"({"version":"1.0.7","notes":1,"platforms":{)" + entry + "}}",
       "the update manifest is not valid: invalid type"},
      {"platforms a list", R"({"version":"1.0.7","platforms":[]})",
       "the update manifest is not valid: invalid type"},
      {"no entry for this platform",
       R"({"version":"1.0.7","platforms":{"windows-x86_64":{"url":"https://u/p","signature":"s"}}})",
       "the update manifest is not valid: no update for linux-x86_64"},
      {"bad version", R"({"version":"v1.0.7","platforms":{)" + entry + "}}",
       "the update manifest's version v1.0.7 is not a semantic version"},
      {"short version", R"({"version":"1.0","platforms":{)" + entry + "}}",
       "the update manifest's version 1.0 is not a semantic version"},
      {"plain http elsewhere",
       R"({"version":"1.0.7","platforms":{"linux-x86_64":{"url":"http://u.example/p","signature":"s"}}})",
       "the update's address http://u.example/p is neither https nor http to 127.0.0.1"},
      {"file address",
       R"({"version":"1.0.7","platforms":{"linux-x86_64":{"url":"file:///tmp/p","signature":"s"}}})",
       "the update's address file:///tmp/p is neither https nor http to 127.0.0.1"},
  };
  for (const Case& c : cases) {
    auto manifest = read_update_manifest(c.text);
    ASSERT_FALSE(manifest) << c.what;
    EXPECT_TRUE(manifest.error().starts_with(c.error)) << c.what << ": " << manifest.error();
  }
}

}  // namespace
}  // namespace kestrune
