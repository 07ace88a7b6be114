/*
 * Tests that window_application_id returns the plain id only for the usual folder, even when that
 * folder is spelled with a "." segment. For other folders, or when no usual folder is given, it
 * returns a suffixed id that GIO accepts, that differs per folder and that repeats for the same
 * folder. Also tests that take_replace_request reports the request once and then clears its
 * variable.
 */
#include "platform/window_instance.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrune {
namespace {

namespace fs = std::filesystem;

TEST(WindowInstance, TheUsualFolderHasTheDesktopFilesIdOthersTheirOwn) {
  const fs::path usual = "/home/ann/.local/share/it.tarvon.kestrune";
  EXPECT_EQ(window_application_id(usual, usual), "it.tarvon.kestrune");
  EXPECT_EQ(window_application_id("/home/ann/.local/share/./it.tarvon.kestrune", usual),
            "it.tarvon.kestrune");

  const std::string a = window_application_id("/tmp/a/it.tarvon.kestrune", usual);
  const std::string b = window_application_id("/tmp/b/it.tarvon.kestrune", usual);
  const std::string no_usual = window_application_id(usual, std::nullopt);
  for (const std::string& id : {a, b, no_usual}) {
    EXPECT_TRUE(id.starts_with("it.tarvon.kestrune.")) << id;
    EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
  }
  EXPECT_NE(a, b);
  EXPECT_EQ(a, window_application_id("/tmp/a/it.tarvon.kestrune", usual));
}

TEST(WindowInstance, TheReplaceRequestIsReadOnceAndLeavesTheEnvironment) {
  const std::string name(kReplaceWindowVariable);
  ::setenv(name.c_str(), "1", 1);
  EXPECT_TRUE(take_replace_request());
  EXPECT_EQ(std::getenv(name.c_str()), nullptr);
  EXPECT_FALSE(take_replace_request());
}

}  // namespace
}  // namespace kestrune
