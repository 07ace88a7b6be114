/*
 * Tests gate_status, which decides from a request's head alone whether the test host serves it. 0
 * lets the request through; any other value is the HTTP status to answer with.
 */
#include "platform/testhost_gate.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

const std::string kOtherToken(64, 'd');
// The gate's expected Host, expected Origin and 64-character token, and a body cap of 100 bytes.
const TesthostGate kGate{"127.0.0.1:4321", "http://127.0.0.1:4321", std::string(64, 'c'), 100};

// A call that passes every check; each case changes one field of it.
RequestHead good_call() {
  return RequestHead{"POST",
                     "/__invoke",
                     "127.0.0.1:4321",
                     "http://127.0.0.1:4321",
                     kGate.token,
                     "application/json",
                     10};
}

RequestHead with(void (*change)(RequestHead&)) {
  RequestHead head = good_call();
  change(head);
  return head;
}

TEST(TesthostGate, DecidesEveryRequestFromItsHead) {
  struct Case {
    const char* name;
    RequestHead head;
    unsigned status;
  };
  // Calls to /__invoke need the exact Host with its port (else 421) and POST (405). They also need
  // the right token and exactly the expected Origin, with no trailing slash and the same scheme
  // (403). The body must be JSON in any letter case, with or without parameters, or octet-stream
  // (415), and must have a length (411) no greater than the cap (413). The other paths are pages,
  // which take only GET and HEAD and still need the exact Host.
  const Case cases[] = {
      {"good call", good_call(), 0},
      {"json with charset",
       with([](RequestHead& h) { h.content_type = "Application/JSON; charset=utf-8"; }), 0},
      {"bytes", with([](RequestHead& h) { h.content_type = "application/octet-stream"; }), 0},
      {"body at the cap", with([](RequestHead& h) { h.content_length = 100; }), 0},
      {"no host", with([](RequestHead& h) { h.host.reset(); }), 421},
      {"localhost", with([](RequestHead& h) { h.host = "localhost:4321"; }), 421},
      {"other port", with([](RequestHead& h) { h.host = "127.0.0.1:4322"; }), 421},
      {"host without port", with([](RequestHead& h) { h.host = "127.0.0.1"; }), 421},
      {"GET", with([](RequestHead& h) { h.method = "GET"; }), 405},
      {"OPTIONS", with([](RequestHead& h) { h.method = "OPTIONS"; }), 405},
      {"no token", with([](RequestHead& h) { h.token.reset(); }), 403},
      {"wrong token", with([](RequestHead& h) { h.token = kOtherToken; }), 403},
      {"no origin", with([](RequestHead& h) { h.origin.reset(); }), 403},
      {"null origin", with([](RequestHead& h) { h.origin = "null"; }), 403},
      {"origin with path", with([](RequestHead& h) { h.origin = "http://127.0.0.1:4321/"; }), 403},
      {"https origin", with([](RequestHead& h) { h.origin = "https://127.0.0.1:4321"; }), 403},
      {"text body", with([](RequestHead& h) { h.content_type = "text/plain"; }), 415},
      {"no type", with([](RequestHead& h) { h.content_type.reset(); }), 415},
      {"no length", with([](RequestHead& h) { h.content_length.reset(); }), 411},
      {"over the cap", with([](RequestHead& h) { h.content_length = 101; }), 413},
      {"page", RequestHead{"GET", "/", "127.0.0.1:4321"}, 0},
      {"page by HEAD", RequestHead{"HEAD", "/assets/a.js", "127.0.0.1:4321"}, 0},
      {"page by POST", RequestHead{"POST", "/", "127.0.0.1:4321"}, 405},
      {"page, wrong host", RequestHead{"GET", "/", "evil.test:4321"}, 421},
  };
  for (const Case& c : cases) EXPECT_EQ(gate_status(kGate, c.head), c.status) << c.name;
}

}  // namespace
}  // namespace kestrune
