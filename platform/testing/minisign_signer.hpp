#pragma once
// Signing as minisign does, for the fake update server and the tests: a key pair made with
// libsodium, its public-key file, and signature files over a payload.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrune::testing {

struct MinisignKeyPair {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, 64> secret_key{};
};

MinisignKeyPair make_minisign_key_pair();

// Standard base64 with padding.
std::string base64_text(std::string_view bytes);

// "untrusted comment: minisign public key <id>\n<base64 of Ed, id, key>\n"
std::string minisign_public_key_file(const MinisignKeyPair& keys);

enum class SignatureKind : std::uint8_t {
  prehashed,  // "ED": the signature is of the payload's BLAKE2b-512 hash
  legacy,     // "Ed": the signature is of the payload itself
};

// The four lines of a signature file over `payload`.
std::string minisign_signature_file(const MinisignKeyPair& keys, std::string_view payload,
                                    std::string_view trusted_comment,
                                    SignatureKind kind = SignatureKind::prehashed);

}  // namespace kestrune::testing
