/*
 * Checks proxy discovery piece by piece: parsing a proxy address with a default kind, turning
 * registry-shaped values into system proxy settings, matching hosts against a bypass list,
 * choosing a route for a URL, and picking the first acceptable environment variable. System values
 * arrive through a SystemProxySource callback and variables through a lookup callback, so no test
 * reads the real registry or environment. Route choice puts loopback hosts first, then an
 * environment proxy when one is present, then the system settings with their bypass list.
 */
#include <gtest/gtest.h>

#include <string>

#include "feed/environment_proxy.hpp"
#include "feed/proxy_address.hpp"
#include "feed/proxy_route.hpp"
#include "feed/system_proxy.hpp"

namespace kestrune {
namespace {

constexpr auto kHttp = ProxyKind::http;
constexpr auto kSocks4a = ProxyKind::socks4a;
constexpr auto kSocks5h = ProxyKind::socks5h;

// Produces little-endian UTF-16 bytes with no terminator, so a test can place NUL units itself or
// leave them out.
RegistryValue utf16_value(std::u16string_view text, RegistryType type = RegistryType::sz) {
  RegistryValue value{type, {}};
  for (const char16_t unit : text) {
    value.data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    value.data.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return value;
}

// Widens ASCII text and appends one NUL unit, the way a stored string value ends.
RegistryValue text_value(std::string_view ascii) {
  return utf16_value(std::u16string(ascii.begin(), ascii.end()) + u'\0');
}

// DWORD switch values in little-endian byte order.
const RegistryValue kOn{RegistryType::dword, {1, 0, 0, 0}};
const RegistryValue kOff{RegistryType::dword, {0, 0, 0, 0}};

// Passing nullopt acts as a missing settings key.
SystemProxySource source_of(std::optional<InternetSettingsValues> values) {
  return [values] { return values; };
}

// Rows show the parsing rules: surrounding spaces are trimmed; a missing port is 80 for http and
// 1080 for the socks kinds; a scheme, matched in any case, overrides the default kind, so https
// gives http, socks5 gives socks5h, and socks or socks4 give socks4a; trailing slashes go; ftp is
// refused; an empty port, one above 65535, a minus sign or trailing letters are refused, while a
// leading '+' is accepted; user information stays in the host.
TEST(ProxyAddress, Parse) {
  // Bracketed hosts lose their brackets and any text after the closing bracket is ignored, while
  // an unclosed or empty bracket pair is refused.
  const struct {
    const char* text;
    ProxyKind default_kind;
    std::optional<ProxyAddress> expected;
  } cases[] = {
      {"proxy:8080", kHttp, ProxyAddress{"proxy", 8080, kHttp}},
      {"  proxy:8080 ", kHttp, ProxyAddress{"proxy", 8080, kHttp}},
      {"proxy", kHttp, ProxyAddress{"proxy", 80, kHttp}},
      {"s", kSocks4a, ProxyAddress{"s", 1080, kSocks4a}},
      {"http://proxy/", kHttp, ProxyAddress{"proxy", 80, kHttp}},
      {"HTTPS://Proxy:3128//", kSocks4a, ProxyAddress{"Proxy", 3128, kHttp}},
      {"socks5://s", kHttp, ProxyAddress{"s", 1080, kSocks5h}},
      {"socks5h://s:9", kHttp, ProxyAddress{"s", 9, kSocks5h}},
      {"socks://s", kHttp, ProxyAddress{"s", 1080, kSocks4a}},
      {"socks4://s", kHttp, ProxyAddress{"s", 1080, kSocks4a}},
      {"ftp://s", kHttp, std::nullopt},
      {"[2001:db8::1]:3128", kHttp, ProxyAddress{"2001:db8::1", 3128, kHttp}},
      {"[2001:db8::1]", kHttp, ProxyAddress{"2001:db8::1", 80, kHttp}},
      {"[2001:db8::1]junk", kHttp, ProxyAddress{"2001:db8::1", 80, kHttp}},
      {"[2001:db8::1:3128", kHttp, std::nullopt},
      {"[]:80", kHttp, std::nullopt},
      {"host:", kHttp, std::nullopt},
      {"host:70000", kHttp, std::nullopt},
      {"host:65535", kHttp, ProxyAddress{"host", 65535, kHttp}},
      {"host:+8080", kHttp, ProxyAddress{"host", 8080, kHttp}},
      {"host:+", kHttp, std::nullopt},
      {"host:-1", kHttp, std::nullopt},
      {"host:80a", kHttp, std::nullopt},
      {":80", kHttp, std::nullopt},
      {"", kHttp, std::nullopt},
      {"user:pw@host:81", kHttp, ProxyAddress{"user:pw@host", 81, kHttp}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_proxy_address(c.text, c.default_kind), c.expected) << c.text;
  }
}

// Formatting brackets an IPv6 host and writes the scheme of the kind; normalize_host removes
// brackets and lowercases.
TEST(ProxyAddress, UrlsAndHosts) {
  EXPECT_EQ(proxy_url({"2001:db8::1", 3128, kHttp}), "http://[2001:db8::1]:3128");
  EXPECT_EQ(proxy_url({"s", 1080, kSocks4a}), "socks4a://s:1080");
  EXPECT_EQ(proxy_url({"s", 1, kSocks5h}), "socks5h://s:1");
  EXPECT_EQ(normalize_host("[::1]"), "::1");
  EXPECT_EQ(normalize_host("Data.Example.COM"), "data.example.com");
}

// A switch reads true only from a four-byte DWORD in the byte order its type names; a short or
// long buffer, a QWORD, a string type or a missing value all read false.
TEST(SystemProxy, RegistryValues) {
  EXPECT_TRUE(registry_switch(kOn));
  EXPECT_FALSE(registry_switch(kOff));
  EXPECT_TRUE(registry_switch(RegistryValue{RegistryType::dword_big_endian, {0, 0, 0, 1}}));
  EXPECT_FALSE(registry_switch(RegistryValue{RegistryType::dword, {1, 0, 0}}));
  EXPECT_FALSE(registry_switch(RegistryValue{RegistryType::dword, {1, 0, 0, 0, 0}}));
  EXPECT_FALSE(registry_switch(RegistryValue{RegistryType::qword, {1, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_FALSE(registry_switch(RegistryValue{RegistryType::sz, {1, 0, 0, 0}}));
  EXPECT_FALSE(registry_switch(std::nullopt));

  // Strings are decoded from UTF-16 to UTF-8: REG_SZ stops at the first NUL unit, REG_EXPAND_SZ is
  // left unexpanded, and REG_MULTI_SZ joins its strings with newlines. Unpaired surrogates are
  // replaced rather than failing, an odd last byte is dropped, and binary, DWORD or missing values
  // give nullopt.
  const struct {
    const char* name;
    std::optional<RegistryValue> value;
    std::optional<std::string> expected;
  } texts[] = {
      {"REG_SZ", utf16_value(std::u16string_view(u"proxy:80\0\0", 10)), "proxy:80"},
      {"REG_EXPAND_SZ, not expanded", utf16_value(u"%HOST%:80", RegistryType::expand_sz),
       "%HOST%:80"},
      {"REG_MULTI_SZ", utf16_value(std::u16string_view(u"a\0b\0\0", 5), RegistryType::multi_sz),
       "a\nb"},
      {"non-ASCII", utf16_value(u"caf\u00e9 \U0001F4C8"), "caf\xC3\xA9 \xF0\x9F\x93\x88"},
      {"unpaired surrogates",
       utf16_value(u"a\xD800"
                   u"b\xDC00"),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"odd byte count", RegistryValue{RegistryType::sz, {'a', 0, 'b'}}, "a"},
      {"REG_BINARY", RegistryValue{RegistryType::binary, {'a', 0}}, std::nullopt},
      {"REG_DWORD", kOn, std::nullopt},
      {"missing", std::nullopt, std::nullopt},
  };
  for (const auto& c : texts) EXPECT_EQ(registry_text(c.value), c.expected) << c.name;
}

// A switched-off proxy ignores its server but still reports an automatic configuration, though a
// blank one counts as none; one unkeyed address serves both http and https.
TEST(SystemProxy, Settings) {
  const ProxyAddress proxy{"proxy", 8080, kHttp};
  // Server entries split on ';', with keys matched in any case and spaces trimmed, and socks
  // entries default to socks4a on port 1080. A later unreadable entry for a key clears the earlier
  // one, and unreadable unkeyed parts, unknown or empty keys and empty parts are skipped. A later
  // unkeyed address overrides an earlier keyed one. In the bypass list, blank entries drop out,
  // while "<local>" in any case sets bypass_local instead of being listed.
  const struct {
    const char* name;
    std::optional<InternetSettingsValues> values;
    SystemProxySettings expected;
  } cases[] = {
      {"no key", std::nullopt, {}},
      {"switched off, server ignored",
       InternetSettingsValues{kOff, text_value("proxy:8080"), text_value("<local>"), std::nullopt},
       {}},
      {"switched off, automatic configuration",
       InternetSettingsValues{kOff, text_value("proxy:8080"), std::nullopt,
                              text_value("http://wpad/wpad.dat")},
       {.auto_config = true}},
      {"blank automatic configuration",
       InternetSettingsValues{std::nullopt, std::nullopt, std::nullopt, text_value(" \t")},
       {}},
      {"one address for both",
       InternetSettingsValues{kOn, text_value("proxy:8080"), std::nullopt, std::nullopt},
       {.http_address = proxy, .https_address = proxy}},
      {"keyed entries",
       InternetSettingsValues{kOn, text_value(" HTTP = a:1; https=b:2;socks=c"), std::nullopt,
                              std::nullopt},
       {.http_address = ProxyAddress{"a", 1, kHttp},
        .https_address = ProxyAddress{"b", 2, kHttp},
        .socks_address = ProxyAddress{"c", 1080, kSocks4a}}},
      {"a later unreadable entry removes an earlier one",
       InternetSettingsValues{kOn, text_value("http=a:1;http=a:99999"), std::nullopt, std::nullopt},
       {}},
      {"unkeyed unreadable parts and unknown keys are skipped",
       InternetSettingsValues{kOn, text_value("http=a:1;b:x;ftp=f:21;=e:1;;"), std::nullopt,
                              std::nullopt},
       {.http_address = ProxyAddress{"a", 1, kHttp}}},
      {"later parts win",
       InternetSettingsValues{kOn, text_value("https=b:2;proxy:8080"), std::nullopt, std::nullopt},
       {.http_address = proxy, .https_address = proxy}},
      {"bypass entries",
       InternetSettingsValues{kOn, text_value("proxy:8080"),
                              text_value(" *.Corp.example ; ;<LOCAL>;10.0.0.0/8"), std::nullopt},
       {.bypass_list = {"*.Corp.example", "10.0.0.0/8"},
        .http_address = proxy,
        .https_address = proxy,
        .bypass_local = true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_system_proxy(source_of(c.values)), c.expected) << c.name;
  }
}

// The local flag matches only names without a dot, and not the IPv6 literal fe80::1. An
// address/prefix entry matches IPv4 addresses in its range and allows a shortened network such as
// 192.168/16, /0 for every address, and '+' signs. An entry that is not a valid range, such as one
// ending in /33, is compared as whole text.
TEST(SystemProxy, Bypass) {
  const auto settings = [](std::vector<std::string> list, bool local = false) {
    SystemProxySettings s;
    s.bypass_list = std::move(list);
    s.bypass_local = local;
    return s;
  };
  // A leading dot matches the domain and its subdomains but not intercorp.example, and "*."
  // matches subdomains only. Matching ignores case and surrounding spaces, and an empty entry
  // matches nothing. Each '*' spans any text while the literal pieces must appear in order without
  // overlapping, so "ab*ba" fails on "aba" and "a*c*c" fails on "ac".
  const struct {
    const char* host;
    SystemProxySettings settings;
    bool expected;
  } cases[] = {
      {"intranet", settings({}, true), true},
      {"intranet.corp", settings({}, true), false},
      {"fe80::1", settings({}, true), false},
      {"10.1.2.3", settings({}, true), false},
      {"intranet", settings({}), false},
      {"10.2.3.4", settings({"10.0.0.0/8"}), true},
      {"11.2.3.4", settings({"10.0.0.0/8"}), false},
      {"ten.example", settings({"10.0.0.0/8"}), false},
      {"192.168.7.1", settings({"192.168/16"}), true},
      {"192.169.7.1", settings({"192.168/16"}), false},
      {"8.8.8.8", settings({"0.0.0.0/0"}), true},
      {"8.8.8.8", settings({"+8.8.8.8/+32"}), true},
      {"10.0.0.0/33", settings({"10.0.0.0/33"}), true},  // no range: compared whole
      {"10.2.3.4", settings({"10.0.0.0/33"}), false},
      {"10.2.3.4", settings({"10.0.0.0.0/8"}), false},
      {"corp.example", settings({".corp.example"}), true},
      {"db.corp.example", settings({".corp.example"}), true},
      {"intercorp.example", settings({".corp.example"}), false},
      {"a.b.corp.example", settings({"*.corp.example"}), true},
      {"corp.example", settings({"*.corp.example"}), false},
      {"db.corp.example", settings({"*.CORP.example"}), true},
      {"10.1.2.3", settings({"10.*"}), true},
      {"anything", settings({"*"}), true},
      {"abc", settings({"a*b*c"}), true},
      {"ac", settings({"a*c*c"}), false},
      {"aXbYc", settings({"a*b*c"}), true},
      {"abab", settings({"ab*ab"}), true},
      {"aba", settings({"ab*ba"}), false},  // the pieces may not overlap
      {"exact.example", settings({"  Exact.Example "}), true},
      {"exact.example", settings({"", "other"}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bypasses_proxy(c.host, c.settings), c.expected)
        << c.host << " against "
        << (c.settings.bypass_list.empty() ? "" : c.settings.bypass_list[0]);
  }
}

// Loopback hosts (any 127.x address, localhost and names under .localhost in any case, and ::1)
// win even with every proxy set, but an IPv4-mapped address or xlocalhost does not count. An
// environment proxy then wins over the system one, and with neither the route is direct.
TEST(ProxyRoute, Choose) {
  const ProxyAddress proxy{"proxy", 8080, kHttp};
  const InternetSettingsValues everything{kOn, text_value("proxy:8080"), text_value("<local>"),
                                          text_value("http://wpad/")};
  const InternetSettingsValues https_only{kOn, text_value("https=b:2"), std::nullopt, std::nullopt};
  const InternetSettingsValues https_only_auto{kOn, text_value("https=b:2"), std::nullopt,
                                               text_value("http://wpad/")};
  const InternetSettingsValues socks_only{kOn, text_value("socks=s:1080"), std::nullopt,
                                          std::nullopt};
  const InternetSettingsValues off_auto{kOff, text_value("proxy:8080"), std::nullopt,
                                        text_value("http://wpad/")};
  const InternetSettingsValues bypassed{kOn, text_value("proxy:8080"), text_value("*.corp.example"),
                                        std::nullopt};
  using K = ProxyRouteKind;
  // The URL's scheme picks the https or http address, and a socks-only entry serves both schemes.
  // An explicit address wins over an automatic configuration, which shows only when no address
  // fits the scheme or the switch is off. Hosts on the bypass list or matched by <local> go
  // direct, as do text that is not a URL and a URL without a host.
  const struct {
    const char* url;
    bool env;
    std::optional<InternetSettingsValues> system;
    ProxyRoute expected;
  } cases[] = {
      {"http://127.0.0.1:25510/v2/x", true, everything, {K::loopback, {}}},
      {"http://localhost/", true, everything, {K::loopback, {}}},
      {"http://LOCALHOST/", true, everything, {K::loopback, {}}},
      {"http://api.localhost/", true, everything, {K::loopback, {}}},
      {"http://[::1]:8080/", true, everything, {K::loopback, {}}},
      {"http://127.255.0.9/", true, everything, {K::loopback, {}}},
      // libcurl's URL parser reads 127.1 as 127.0.0.1.
      {"http://127.1/", true, everything, {K::loopback, {}}},
      {"http://[::ffff:127.0.0.1]/", true, everything, {K::environment, {}}},
      {"http://xlocalhost/", true, everything, {K::environment, {}}},
      {"http://128.0.0.1/", false, std::nullopt, {K::direct, {}}},
      {"https://hist.databento.com/v0/x", true, everything, {K::environment, {}}},
      {"https://hist.databento.com/v0/x", false, std::nullopt, {K::direct, {}}},
      {"https://hist.databento.com/v0/x", false, everything, {K::system, proxy}},
      {"http://hist.databento.com/v0/x", false, everything, {K::system, proxy}},
      {"http://intranet/", false, everything, {K::direct, {}}},
      {"http://hist.databento.com/", false, https_only, {K::direct, {}}},
      {"http://hist.databento.com/", false, https_only_auto, {K::auto_config, {}}},
      {"https://hist.databento.com/", false, https_only, {K::system, ProxyAddress{"b", 2, kHttp}}},
      {"http://x.example/", false, socks_only, {K::system, ProxyAddress{"s", 1080, kSocks4a}}},
      {"https://x.example/", false, socks_only, {K::system, ProxyAddress{"s", 1080, kSocks4a}}},
      {"https://x.example/", false, off_auto, {K::auto_config, {}}},
      {"https://db.corp.example/", false, bypassed, {K::direct, {}}},
      {"not a url", true, everything, {K::direct, {}}},
      {"http:///path", false, everything, {K::direct, {}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_proxy_route(c.url, c.env, source_of(c.system)), c.expected) << c.url;
  }
}

// Variables are tried upper case before lower case, with ALL_PROXY and all_proxy ahead of
// HTTPS_PROXY and http_proxy. An empty value, an ftp scheme or a scheme with no host is skipped,
// user information is kept as written, NO_PROXY is read before no_proxy, and a bypass list with no
// proxy gives nothing.
TEST(EnvironmentProxy, FirstAcceptableVariableInOrder) {
  using Variables = std::map<std::string, std::string>;
  // The lookup refers to this call's variables, so it is valid only while read_environment_proxy
  // runs.
  const auto read = [](Variables variables) {
    return read_environment_proxy([&](const char* name) -> std::optional<std::string> {
      const auto found = variables.find(name);
      if (found == variables.end()) return std::nullopt;
      return found->second;
    });
  };
  const struct {
    const char* name;
    Variables variables;
    std::optional<EnvironmentProxy> expected;
  } cases[] = {
      {"none", {}, std::nullopt},
      {"order",
       {{"http_proxy", "h:1"}, {"HTTPS_PROXY", "s:2"}, {"all_proxy", "a:3"}},
       EnvironmentProxy{"a:3", ""}},
      {"upper case first",
       {{"ALL_PROXY", "A:1"}, {"all_proxy", "a:1"}},
       EnvironmentProxy{"A:1", ""}},
      {"refused values skipped",
       {{"ALL_PROXY", ""},
        {"all_proxy", "ftp://f:21"},
        {"HTTPS_PROXY", "http://"},
        {"https_proxy", "socks5h://user:pw@s:1080"}},
       EnvironmentProxy{"socks5h://user:pw@s:1080", ""}},
      {"NO_PROXY before no_proxy",
       {{"http_proxy", "h:1"}, {"NO_PROXY", "a.example"}, {"no_proxy", "b.example"}},
       EnvironmentProxy{"h:1", "a.example"}},
      {"no_proxy",
       {{"http_proxy", "h:1"}, {"no_proxy", "b.example"}},
       EnvironmentProxy{"h:1", "b.example"}},
      {"no proxy, no list", {{"NO_PROXY", "a.example"}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.variables), c.expected) << c.name;
}

}  // namespace
}  // namespace kestrune
