#pragma once
// The minisign public-key and signature files, each carried as the base64 text of the whole
// file, and the check of a prehashed ("ED") signature: Ed25519 over the file's BLAKE2b-512
// hash, and the global signature over that signature and the trusted comment.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace kestrune {

using MinisignKeyId = std::array<std::uint8_t, 8>;
using Blake2b512 = std::array<std::uint8_t, 64>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};  // of the file's BLAKE2b-512 hash
  std::string trusted_comment;               // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// Initialises libsodium once; false when it cannot be.
bool sodium_ready();

// The base64 text of a whole public-key file ("untrusted comment: …" then the key line).
std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view base64);

// The base64 text of a whole signature file (four lines). Only prehashed signatures are taken.
std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view base64);

// Key ids as minisign prints them: the id read as a little-endian number, in upper-case hex.
std::string minisign_key_id_text(const MinisignKeyId& key_id);

// Checks the key id, the signature of `hash`, then the global signature.
std::expected<void, std::string> verify_minisign(const MinisignPublicKey& key,
                                                 const MinisignSignature& signature,
                                                 const Blake2b512& hash);

// Hashes a stream in pieces.
class Blake2b512Hasher {
 public:
  Blake2b512Hasher();
  void update(std::span<const std::uint8_t> bytes);
  Blake2b512 finish();

 private:
  crypto_generichash_state state_;
};

}  // namespace kestrune
