/*
 * Tests update_url_kind, which classifies an address as https, as plain http to the loopback
 * address, or as refused. Also tests update_redirect_allowed, which decides whether a download may
 * follow a redirect.
 */
#include "platform/updater/update_url.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(UpdateUrl, HttpsAnywhereHttpOnlyTo127001) {
  using K = UpdateUrlKind;
  struct Case {
    const char* url;
    std::optional<K> kind;
  };
  // The scheme matches in any letter case, but the host must be exactly the loopback literal.
  // Names, other loopback addresses, IPv6 and a user-info part in front of another host are
  // refused, as are other schemes and relative or empty addresses.
  const Case cases[] = {
      {"https://updates.example.com/updates/latest.json", K::https},
      {"https://updates.example.com:8443/x", K::https},
      {"http://127.0.0.1:4000/updates/latest.json", K::loopback_http},
      {"http://127.0.0.1/payload", K::loopback_http},
      {"HTTP://127.0.0.1/payload", K::loopback_http},
      {"http://localhost:4000/x", std::nullopt},
      {"http://127.0.0.2/x", std::nullopt},
      {"http://[::1]/x", std::nullopt},
      {"http://127.0.0.1@example.com/x", std::nullopt},
      {"http://example.com/x", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"ftp://127.0.0.1/x", std::nullopt},
      {"//example.com/x", std::nullopt},
      {"/updates/latest.json", std::nullopt},
      {"", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(update_url_kind(c.url), c.kind) << c.url;
}

TEST(UpdateUrl, RedirectsGoToHttpsOrStayOnLoopbackHttp) {
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  // From https only https may follow. From loopback http, either loopback http on any port or
  // https may follow.
  const Case cases[] = {
      {"https://a.example/x", "https://b.example/y", true},
      {"https://a.example/x", "http://a.example/y", false},
      {"https://a.example/x", "http://127.0.0.1/y", false},
      {"http://127.0.0.1:1/x", "http://127.0.0.1:2/y", true},
      {"http://127.0.0.1:1/x", "https://b.example/y", true},
      {"http://127.0.0.1:1/x", "http://b.example/y", false},
      {"http://127.0.0.1:1/x", "file:///etc/passwd", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(update_redirect_allowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
  }
}

}  // namespace
}  // namespace kestrune
