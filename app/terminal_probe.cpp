/*
 * Detects a running Terminal by sending an expiration-list request for SPY to the v3 port and then
 * to the v2 port, on one freshly made client. terminal_probe_answer turns the probe's result into
 * JSON text. detect_terminal_command reads the ports from the shared state and resolves the call
 * with that text.
 */
#include "app/terminal_probe.hpp"

#include <optional>
#include <string_view>

#include "app/call_context.hpp"
#include "app/commands.hpp"
#include "feed/body_reader.hpp"
#include "feed/http_client.hpp"
#include "thetadata/terminal_endpoints.hpp"
#include "thetadata/terminal_get.hpp"

namespace kestrune {
namespace {

constexpr std::string_view kProbeSymbol = "SPY";

// Whether a Terminal answers the expiration list: any status but 404. The body is read so the
// connection ends cleanly; what it holds, or whether it reads at all, does not count.
bool answers(const HttpClient& client, TerminalVersion version, std::uint16_t port) {
  const std::string url = expiration_list_url(version, terminal_base_url(port), kProbeSymbol);
  auto response = send_http_request(client, HttpRequest{url, std::nullopt, std::nullopt});
  // A failed send, such as a refused connection, counts as no answer.
  if (!response) return false;
  // The status is copied out before the response is moved into the body reader.
  const std::uint16_t status = response->status;
  (void)read_body_text(std::move(*response), body_text_limit(status, kExpirationListLimit));
  return status != 404;
}

}  // namespace

std::optional<TerminalVersion> terminal_probe_task(std::uint16_t v3_port, std::uint16_t v2_port) {
  const HttpClient client = new_http_client();
  // v3 wins when both answer; v2 is asked only when v3 did not answer.
  if (answers(client, TerminalVersion::v3, v3_port)) return TerminalVersion::v3;
  if (answers(client, TerminalVersion::v2, v2_port)) return TerminalVersion::v2;
  return std::nullopt;
}

std::string terminal_probe_answer(const TerminalProbe& probe) {
  // Any exception from the probe, of any type, is caught and answered as null.
  try {
    const std::optional<TerminalVersion> version = probe();
    if (!version) return "null";
    return *version == TerminalVersion::v3 ? "\"v3\"" : "\"v2\"";
  } catch (...) {
    return "null";
  }
}

void detect_terminal(CallContext& context, const TerminalProbe& probe) {
  context.resolve_json(terminal_probe_answer(probe));
}

void detect_terminal_command(CallContext& context) {
  // A copy taken before the call; the lambda refers to it by reference and runs within
  // detect_terminal.
  const Endpoints endpoints = *context.state().endpoints;
  detect_terminal(context, [&endpoints] {
    return terminal_probe_task(endpoints.terminal_v3_port, endpoints.terminal_v2_port);
  });
}

}  // namespace kestrune
