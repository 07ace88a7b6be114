#pragma once
// A fake update server for tests and benchmarks: serves a manifest and a payload on 127.0.0.1
// (an ephemeral port), signed with a key pair made when it starts, and can be told to misbehave
// in one scripted way. Never installed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::testing {

enum class UpdateFault : std::uint8_t {
  none,
  manifest_500,        // the manifest answers 500
  malformed_manifest,  // the manifest is cut short
  oversize_manifest,   // the manifest is over 1 MiB
  other_key,           // signed by another key pair
  legacy_signature,    // an "Ed" signature of the raw payload
  bad_signature,       // the signature is of other bytes
  changed_byte,        // the payload served differs from the one signed by one byte
  trusted_comment,     // the trusted comment was altered after signing
  payload_404,
  payload_500,
  truncated,      // the connection closes halfway through the payload
  short_length,   // Content-Length one byte short of the payload
  no_length,      // the payload comes chunked, without Content-Length
  redirect,       // the payload is reached through two redirects
  redirect_loop,  // the payload redirects to itself
  redirect_file,  // the payload redirects to a file:// address
  stalled,        // half the payload, then the connection is held until the server stops
};

std::optional<UpdateFault> update_fault_named(std::string_view name);

struct FakeUpdateOptions {
  std::string payload;  // the bytes of the update
  std::string version;  // the manifest's version
  UpdateFault fault = UpdateFault::none;
};

class FakeUpdateServer {
 public:
  // Listens once made; throws when it cannot.
  explicit FakeUpdateServer(FakeUpdateOptions options);
  ~FakeUpdateServer();
  FakeUpdateServer(const FakeUpdateServer&) = delete;
  FakeUpdateServer& operator=(const FakeUpdateServer&) = delete;

  // http://127.0.0.1:PORT/updates/latest.json
  std::string manifest_url() const;
  // The base64 text of the whole minisign public-key file (152 characters).
  const std::string& public_key() const;
  // The payload's address as the manifest gives it.
  std::string payload_url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrune::testing
