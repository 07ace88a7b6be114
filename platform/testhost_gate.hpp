#pragma once
// The loopback test host's checks on every request, decided from the request line and headers
// alone, before any body is read: Host (against DNS rebinding), method, token, Origin, body
// type and size.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

inline constexpr std::string_view kInvokePath = "/__invoke";
inline constexpr std::uint64_t kInvokeBodyCap = 64ull << 20;

struct TesthostGate {
  std::string host;    // "127.0.0.1:PORT"
  std::string origin;  // "http://127.0.0.1:PORT"
  std::string token;
  std::uint64_t body_cap = kInvokeBodyCap;
};

struct RequestHead {
  std::string_view method;
  std::string_view path;
  std::optional<std::string_view> host = std::nullopt;
  std::optional<std::string_view> origin = std::nullopt;
  std::optional<std::string_view> token = std::nullopt;  // X-Kestrune-Token
  std::optional<std::string_view> content_type = std::nullopt;
  std::optional<std::uint64_t> content_length = std::nullopt;  // absent for chunked or missing
};

enum class BodyKind : std::uint8_t { json, bytes };

// The media type of an invoke body, parameters ignored; nothing for any other type.
std::optional<BodyKind> invoke_body_kind(std::string_view content_type);

// 0 when the request may proceed, else the HTTP status to answer with.
unsigned gate_status(const TesthostGate& gate, const RequestHead& head);

}  // namespace kestrune
