// Requests through the environment's proxy and the system's, against a fake proxy on loopback.
#include <gtest/gtest.h>

#include <string>

#include "engine/integer_text.hpp"
#include "feed/http_client.hpp"
#include "feed/testing/fake_proxy.hpp"
#include "feed/testing/loopback_server.hpp"
#include "http_test_support.hpp"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using testing::Answer;
using testing::fake_environment;
using testing::FakeProxy;
using testing::get;
using testing::isolated_options;
using testing::LoopbackServer;
using testing::RefusingPort;
using testing::send_and_read;

// Encodes text as UTF-16 little-endian bytes, low byte first, then two zero bytes for a
// terminating NUL, the shape of a registry string value.
RegistryValue text_value(std::u16string_view text, RegistryType type = RegistryType::sz) {
  RegistryValue value{type, {}};
  for (const char16_t unit : text) {
    value.data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    value.data.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  value.data.push_back(0);
  value.data.push_back(0);
  return value;
}

// A four-byte little-endian DWORD; the tests pass 1 to switch the proxy on and 0 to switch it off.
RegistryValue switch_value(std::uint32_t on) {
  return {RegistryType::dword,
          {static_cast<std::uint8_t>(on), static_cast<std::uint8_t>(on >> 8),
           static_cast<std::uint8_t>(on >> 16), static_cast<std::uint8_t>(on >> 24)}};
}

// Each char becomes one char16_t unit, so only ASCII text carries over unchanged.
std::u16string utf16(std::string_view ascii) {
  return {ascii.begin(), ascii.end()};
}

// The source hands back the same captured values on every call.
SystemProxySource system_settings(InternetSettingsValues values) {
  return [values] { return std::optional(values); };
}

// The fake proxy answers whatever it carries with "through the proxy", while the loopback server
// answers /page with "direct", so the text of each answer shows which way the request went.
class HttpProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    server.get("/page", [](const auto&, auto& res) { res.set_content("direct", "text/plain"); });
    server.start();
  }

  std::string proxy_address() const { return "127.0.0.1:" + integer_text(proxy.port()); }

  FakeProxy proxy;
  LoopbackServer server;
};

// HTTPS_PROXY also carries plain http URLs here; loopback_names lets skip.remote.test reach the
// loopback server, so only NO_PROXY keeps that request off the proxy.
TEST_F(HttpProxy, TheEnvironmentsProxyCarriesRemoteRequestsOnly) {
  HttpClientOptions options = isolated_options();
  options.environment = fake_environment(
      {{"HTTPS_PROXY", "http://" + proxy_address()}, {"NO_PROXY", "skip.remote.test"}});
  options.loopback_names = {"skip.remote.test:" + integer_text(server.port())};
  const HttpClient client = new_http_client(options);

  EXPECT_EQ(send_and_read(client, get("http://data.remote.test/v0/x?y=1")).text,
            "through the proxy");
  EXPECT_EQ(send_and_read(client, get(server.url("/page"))).text, "direct");  // loopback first
  const std::string skipped = "http://skip.remote.test:" + integer_text(server.port()) + "/page";
  EXPECT_EQ(send_and_read(client, get(skipped)).text, "direct");  // on NO_PROXY
  // An https request is tunnelled with CONNECT; the fake proxy refuses it with 403, which leaves
  // no status and appears in the failure cause.
  const Answer tunnel = send_and_read(client, get("https://data.remote.test/v0/x"));
  EXPECT_EQ(tunnel.status, 0);
  EXPECT_NE(tunnel.failure.find("403"), std::string::npos) << tunnel.failure;

  // Only the two remote requests reached the proxy, and the plain GET was sent in absolute form.
  const auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].request_line, "GET http://data.remote.test/v0/x?y=1 HTTP/1.1");
  EXPECT_EQ(requests[1].request_line, "CONNECT data.remote.test:443 HTTP/1.1");
  // The NO_PROXY request adds no third agent.
  EXPECT_EQ(http_agents(client),
            (std::vector<HttpAgentView>{{"environment", 60'000ms}, {"loopback", 900'000ms}}));
}

// ALL_PROXY is tried first, but its ftp scheme is refused, so a later variable holding a bare
// host:port with no scheme is used.
TEST_F(HttpProxy, ARefusedEnvironmentValueIsSkipped) {
  HttpClientOptions options = isolated_options();
  options.environment = fake_environment(
      {{"ALL_PROXY", "ftp://" + proxy_address()}, {"http_proxy", proxy_address()}});
  const HttpClient client = new_http_client(options);
  EXPECT_EQ(send_and_read(client, get("http://data.remote.test/a")).text, "through the proxy");
}

// Registry values for a switched-on proxy with a server address, no bypass list and no automatic
// configuration; the one agent is keyed by the proxy's http URL.
TEST_F(HttpProxy, TheSystemProxyCarriesRemoteRequests) {
  HttpClientOptions options = isolated_options();
  options.system_proxy = system_settings(
      {switch_value(1), text_value(utf16(proxy_address())), std::nullopt, std::nullopt});
  const HttpClient client = new_http_client(options);

  EXPECT_EQ(send_and_read(client, get("http://data.remote.test/b")).text, "through the proxy");
  EXPECT_EQ(proxy.requests().at(0).request_line, "GET http://data.remote.test/b HTTP/1.1");
  EXPECT_EQ(http_agents(client),
            (std::vector<HttpAgentView>{{"http://" + proxy_address(), 60'000ms}}));
}

// The refusing port is both the proxy's address and, through loopback_names, the remote host's
// port, so every case fails with a refused connection; the test checks only the ending of the
// cause and the single agent that was made.
TEST_F(HttpProxy, FailuresNameTheSystemProxyOrTheAutomaticConfiguration) {
  const RefusingPort closed;
  const std::string closed_address = "127.0.0.1:" + integer_text(closed.port());
  const std::string remote = "http://data.remote.test:" + integer_text(closed.port()) + "/c";
  const std::string suffix = ", through the system proxy at " + closed_address;
  const std::string hint =
      "; the system uses an automatic proxy configuration, which Kestrune does not read, so set "
      "HTTPS_PROXY to the proxy's address";
  // A null agent_key marks a request sent without a proxy; in the last case the switch is off but
  // an automatic configuration is set, so the request goes directly and the cause ends with the
  // hint to set HTTPS_PROXY.
  const struct {
    const char* name;
    InternetSettingsValues values;
    std::string ending;
    std::optional<std::string> agent_key;
  } cases[] = {
      {"through the proxy",
       {switch_value(1), text_value(utf16(closed_address)), std::nullopt, std::nullopt},
       "(Connection refused)" + suffix,
       "http://" + closed_address},
      // Not a usable proxy URL: sent directly, and the failure still names the proxy, without
      // the user information.
      {"user information in the address",
       {switch_value(1), text_value(utf16("user:secret@" + closed_address)), std::nullopt,
        std::nullopt},
       "(Connection refused)" + suffix,
       std::nullopt},
      {"automatic configuration only",
       {switch_value(0), text_value(utf16(closed_address)), std::nullopt,
        text_value(u"http://wpad/proxy.pac")},
       "(Connection refused)" + hint,
       std::nullopt},
  };
  for (const auto& c : cases) {
    HttpClientOptions options = isolated_options();
    options.system_proxy = system_settings(c.values);
    options.loopback_names = {"data.remote.test:" + integer_text(closed.port())};
    const HttpClient client = new_http_client(options);
    const auto failed = send_http_request(client, get(remote));
    ASSERT_FALSE(failed.has_value()) << c.name;
    EXPECT_TRUE(failed.error().cause.ends_with(c.ending)) << c.name << ": " << failed.error().cause;
    // The password inside the user information must never reach the cause.
    EXPECT_EQ(failed.error().cause.find("secret"), std::string::npos) << c.name;
    ASSERT_EQ(http_agents(client).size(), 1u) << c.name;
    EXPECT_EQ(http_agents(client)[0].key, c.agent_key) << c.name;
  }
}

}  // namespace
}  // namespace kestrune
