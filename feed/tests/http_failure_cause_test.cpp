/*
 * Checks the text given for failed transfers and timeouts, the suffix a proxy route adds to a
 * failure cause, and the Basic authorization value built from a key, each as a table of inputs
 * compared against whole expected strings.
 */
#include "feed/http_failure_cause.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "feed/basic_authorization.hpp"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

// Rows show when extra detail is appended: a refused connect gains "(Connection refused)" but an
// unreachable host does not, a connect timeout message gains "(connect timeout)" but an SSL
// timeout does not, and an empty buffer falls back to a fixed text for the code.
TEST(HttpFailureCause, Descriptions) {
  // In the "two\r\nlines\n" row the trailing newline is dropped and each inner CR and LF becomes a
  // space, which leaves two spaces between the words.
  const struct {
    CURLcode code;
    const char* buffer;
    long os_errno;
    const char* expected;
  } cases[] = {
      {CURLE_COULDNT_CONNECT,
       "Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server", ECONNREFUSED,
       "Failed to connect to 127.0.0.1 port 1 after 0 ms: Couldn't connect to server (Connection "
       "refused)"},
      {CURLE_COULDNT_CONNECT,
       "Failed to connect to 10.0.0.1 port 80 after 3 ms: Couldn't connect to server", EHOSTUNREACH,
       "Failed to connect to 10.0.0.1 port 80 after 3 ms: Couldn't connect to server"},
      {CURLE_OPERATION_TIMEDOUT, "Connection timed out after 10001 milliseconds", 0,
       "Connection timed out after 10001 milliseconds (connect timeout)"},
      {CURLE_OPERATION_TIMEDOUT, "SSL connection timeout", 0, "SSL connection timeout"},
      {CURLE_OPERATION_TIMEDOUT, "", 0, "Timeout was reached (connect timeout)"},
      {CURLE_PEER_FAILED_VERIFICATION,
       "SSL certificate problem: unable to get local issuer certificate\n", 0,
       "SSL certificate problem: unable to get local issuer certificate"},
      {CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: hist.databento.com", 0,
       "Could not resolve host: hist.databento.com"},
      {CURLE_RECV_ERROR, "two\r\nlines\n", 0, "two  lines"},
      {CURLE_TOO_MANY_REDIRECTS, "", 0, "Number of redirects hit maximum amount"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(transfer_failure_description(c.code, c.buffer, c.os_errno), c.expected) << c.buffer;
  }
  EXPECT_EQ(head_timeout_description(60s), "timeout: no response head within 60 s");
  EXPECT_EQ(body_timeout_description(900s),
            "timeout: the response body was not received within 900 s");
  EXPECT_EQ(body_timeout_description(250ms),
            "timeout: the response body was not received within 250 ms");
}

// Only system and automatic-configuration routes change the text; a system route brackets an IPv6
// host and drops everything up to the last '@', so "user:p@ss@proxy" shows as "proxy:81".
TEST(HttpFailureCause, RouteSuffixes) {
  using K = ProxyRouteKind;
  const struct {
    ProxyRoute route;
    const char* expected;
  } cases[] = {
      {{K::loopback, {}}, "failed"},
      {{K::direct, {}}, "failed"},
      {{K::environment, {}}, "failed"},
      {{K::system, ProxyAddress{"proxy", 8080, ProxyKind::http}},
       "failed, through the system proxy at proxy:8080"},
      {{K::system, ProxyAddress{"2001:db8::1", 3128, ProxyKind::http}},
       "failed, through the system proxy at [2001:db8::1]:3128"},
      {{K::system, ProxyAddress{"user:p@ss@proxy", 81, ProxyKind::socks4a}},
       "failed, through the system proxy at proxy:81"},
      {{K::auto_config, {}},
       "failed; the system uses an automatic proxy configuration, which Kestrune does not read, "
       "so set HTTPS_PROXY to the proxy's address"},
  };
  for (const auto& c : cases) EXPECT_EQ(route_failure_cause("failed", c.route), c.expected);
}

// With the colon appended, the inputs are one, two and three bytes long, so the outputs end in
// two, one and no '=' padding characters.
TEST(BasicAuthorization, Base64OfUserAndColon) {
  EXPECT_EQ(basic_authorization(""), "Basic Og==");
  EXPECT_EQ(basic_authorization("a"), "Basic YTo=");
  EXPECT_EQ(basic_authorization("ab"), "Basic YWI6");
  EXPECT_EQ(basic_authorization("db-0123456789abcdef"), "Basic ZGItMDEyMzQ1Njc4OWFiY2RlZjo=");
  EXPECT_EQ(base64("\xFB\xFF\xBF"), "+/+/");
  EXPECT_EQ(base64(""), "");
}

}  // namespace
}  // namespace kestrune
