#include "platform/invoke_request.hpp"

#include "json/parse.hpp"

namespace kestrune {

std::expected<InvokeRequest, std::string> read_invoke_request(
    BodyKind kind, std::string_view body, std::optional<std::string_view> command_header) {
  if (kind == BodyKind::bytes) {
    if (!command_header || command_header->empty()) {
      return std::unexpected("a bytes body needs the X-Kestrune-Command header");
    }
    return InvokeRequest{std::string(*command_header), Bytes(body.begin(), body.end())};
  }
  auto parsed = json::parse(body);
  if (!parsed) return std::unexpected("the body is not JSON: " + parsed.error().text());
  if (parsed->kind() != json::Kind::object) return std::unexpected("the body is not an object");
  const json::Value* cmd = parsed->find("cmd");
  if (cmd == nullptr || cmd->kind() != json::Kind::string) {
    return std::unexpected("the body has no \"cmd\" text");
  }
  const json::Value* args = parsed->find("args");
  return InvokeRequest{cmd->as_string(), args ? *args : json::Value(json::Object{})};
}

}  // namespace kestrune
