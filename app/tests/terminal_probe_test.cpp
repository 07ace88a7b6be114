#include "app/terminal_probe.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

#include "app/tests/fake_host.hpp"
#include "feed/testing/loopback_ports.hpp"
#include "thetadata/testing/fake_terminal.hpp"

namespace kestrune::testing {
namespace {

constexpr const char* kV3List = "/v3/option/list/expirations";
constexpr const char* kV2List = "/v2/list/expirations";

FakeTerminalOptions probe_terminal() {
  SynthConfig market;
  market.sessions = 1;
  market.strikes_each_side = 1;
  return {.market = market, .root = "SPY"};
}

FakeReply reply(std::uint16_t status, std::string body = "") {
  return {status, std::move(body), "application/json; charset=utf-8", false};
}

TEST(TerminalProbe, AsksV3FirstAndV2OnlyWhenV3IsNotThere) {
  struct Case {
    std::string name;
    std::optional<FakeReply> v3;  // none: the port is closed
    std::optional<FakeReply> v2;
    std::optional<TerminalVersion> expected;
    std::size_t v2_requests;
  };
  const std::vector<Case> cases = {
      {"both running", reply(200), reply(200), TerminalVersion::v3, 0},
      {"v3 404, v2 200", reply(404), reply(200), TerminalVersion::v2, 1},
      {"v3 500", reply(500), reply(200), TerminalVersion::v3, 0},
      {"v3 471", reply(471), reply(200), TerminalVersion::v3, 0},
      {"nothing listens", std::nullopt, std::nullopt, std::nullopt, 0},
      {"v3 refused, v2 404", std::nullopt, reply(404), std::nullopt, 1},
      {"v3 refused, v2 472", std::nullopt, reply(472), TerminalVersion::v2, 1},
      {"v3 body not UTF-8", reply(200, "\xff\xfe"), reply(200), TerminalVersion::v3, 0},
      {"v3 body cut short", FakeReply{200, std::string(2000, 'x'), "text/plain", true}, reply(200),
       TerminalVersion::v3, 0},
      {"v3 404 cut short", FakeReply{404, std::string(2000, 'x'), "text/plain", true}, reply(200),
       TerminalVersion::v2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal(probe_terminal());
    if (c.v3) terminal.v3().add({kV3List, "symbol=SPY&format=json", 1, c.v3, {}, {}});
    if (c.v2) terminal.v2().add({kV2List, "root=SPY", 1, c.v2, {}, {}});
    const RefusingPort refusing;
    const std::uint16_t v3_port = c.v3 ? terminal.v3().port() : refusing.port();
    const std::uint16_t v2_port = c.v2 ? terminal.v2().port() : refusing.port();
    EXPECT_EQ(terminal_probe_task(v3_port, v2_port), c.expected);
    EXPECT_EQ(terminal.v3().targets().size(), c.v3 ? 1u : 0u);
    EXPECT_EQ(terminal.v2().targets().size(), c.v2_requests);
  }
}

TEST(TerminalProbe, AFaultAnswersNull) {
  EXPECT_EQ(terminal_probe_answer([] { return TerminalVersion::v2; }), "\"v2\"");
  EXPECT_EQ(terminal_probe_answer([]() -> std::optional<TerminalVersion> {
              throw std::runtime_error("probe broke");
            }),
            "null");
}

TEST(TerminalProbe, TheCommandAnswersWhileALoadHoldsTheLock) {
  FakeTerminal terminal(probe_terminal());
  FakeHost host("/nonexistent/kestrune-probe", command_table(),
                Endpoints{.databento_base_url = "",
                          .terminal_v3_port = terminal.v3().port(),
                          .terminal_v2_port = terminal.v2().port()});
  const std::lock_guard load(*host.state().load_lock);
  const Reply reply = host.call("detect_terminal");
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.text, "\"v3\"");
}

}  // namespace
}  // namespace kestrune::testing
