/*
 * Tests with_bridge_tag, which places the bridge script tag in served HTML where it loads before
 * the page's own scripts.
 */
#include "platform/testhost_page.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(TesthostPage, TheBridgeTagComesBeforeThePagesScripts) {
  const std::string tag = R"(<script src="/__bridge.js"></script>)";
  struct Case {
    std::string html;
    std::string served;
  };
  // The tag goes just before the first <script, in any letter case. With no script it goes before
  // </head>, and with no head at the very start.
  const Case cases[] = {
      {R"(<head><script type="module" src="/a.js"></script></head>)",
       "<head>" + tag + R"(<script type="module" src="/a.js"></script></head>)"},
      {R"(<head><SCRIPT src="/a.js"></SCRIPT></head>)",
       "<head>" + tag + R"(<SCRIPT src="/a.js"></SCRIPT></head>)"},
      {"<head><title>K</title></head><body></body>",
       "<head><title>K</title>" + tag + "</head><body></body>"},
      {"<p>bare</p>", tag + "<p>bare</p>"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_bridge_tag(c.html), c.served) << c.html;
}

}  // namespace
}  // namespace kestrune
