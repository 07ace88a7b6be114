/*
 * Decides from a request's head alone whether the test host may serve it, giving 0 or the HTTP
 * status to answer. The Host check comes first for every path; /__invoke then needs POST, the
 * matching token, an Origin equal to the gate's, a JSON or octet-stream type and a declared length
 * within the cap, while every other path accepts only GET or HEAD.
 */
#include "platform/testhost_gate.hpp"

#include <algorithm>
#include <cctype>

#include "platform/bridge_key.hpp"

namespace kestrune {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

unsigned invoke_status(const TesthostGate& gate, const RequestHead& head) {
  if (head.method != "POST") return 405;
  if (!head.token || !same_key(gate.token, *head.token)) return 403;
  if (!head.origin || *head.origin != gate.origin) return 403;
  if (!head.content_type || !invoke_body_kind(*head.content_type)) return 415;
  if (!head.content_length) return 411;
  if (*head.content_length > gate.body_cap) return 413;
  return 0;
}

}  // namespace

std::optional<BodyKind> invoke_body_kind(std::string_view content_type) {
  // "Application/JSON ; charset=utf-8" is cut at the semicolon, trimmed to "Application/JSON" and
  // matches json regardless of case.
  const std::string_view media = trimmed(content_type.substr(0, content_type.find(';')));
  if (equals_ignoring_case(media, "application/json")) return BodyKind::json;
  if (equals_ignoring_case(media, "application/octet-stream")) return BodyKind::bytes;
  return std::nullopt;
}

unsigned gate_status(const TesthostGate& gate, const RequestHead& head) {
  if (!head.host || *head.host != gate.host) return 421;
  if (head.path == kInvokePath) return invoke_status(gate, head);
  if (head.method != "GET" && head.method != "HEAD") return 405;
  return 0;
}

}  // namespace kestrune
