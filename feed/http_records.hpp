#pragma once
// One HTTP request, its answer of any status, and a transport failure.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kestrune {

struct HttpRequest {
  std::string url;                        // absolute http or https URL, query included
  std::optional<std::string> form;        // present: a POST of these form-encoded bytes
  std::optional<std::string> basic_user;  // present: Basic authorization, empty password
};

// A request or a body read that did not succeed. `cause` is one line and never holds the
// Basic user.
struct HttpFailure {
  std::string url;
  std::string cause;
  // The body itself is refused (over its limit, or encoded in a way not decoded): sending the
  // request again would fail the same way.
  bool persistent = false;
  friend bool operator==(const HttpFailure&, const HttpFailure&) = default;
};

// The bytes of a body as they arrive, gzip already decoded.
class BodySource {
 public:
  virtual ~BodySource() = default;
  // Up to `into.size()` (> 0) bytes; 0 at the end of the body; the cause of a failure.
  virtual std::expected<std::size_t, std::string> read(std::span<char> into) = 0;
};

// Bounds of a body read by lines against bodies that decode to far more than any answer of the
// services; a body read whole gets its limit from its caller.
struct BodyLimits {
  std::uint64_t line_bytes = std::uint64_t{64} << 20;         // one line
  std::uint64_t lines_total_bytes = std::uint64_t{32} << 30;  // a body read by lines
};

struct HttpResponse {
  std::string url;  // the request's, never a redirect's target
  std::uint16_t status = 0;
  std::unique_ptr<BodySource> body;
  BodyLimits limits;
};

}  // namespace kestrune
