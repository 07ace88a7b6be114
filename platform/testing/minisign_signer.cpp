#include "platform/testing/minisign_signer.hpp"

#include <sodium.h>

#include <stdexcept>

namespace kestrune::testing {
namespace {

std::string bytes_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

template <std::size_t N>
std::string bytes_of(const std::array<std::uint8_t, N>& data) {
  return bytes_of(data.data(), N);
}

std::array<std::uint8_t, 64> sign(const MinisignKeyPair& keys, std::string_view message) {
  std::array<std::uint8_t, 64> signature{};
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const std::uint8_t*>(message.data()), message.size(),
                       keys.secret_key.data());
  return signature;
}

std::string key_id_hex(const std::array<std::uint8_t, 8>& key_id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) {
    text += kHex[*byte >> 4];
    text += kHex[*byte & 0xF];
  }
  return text;
}

}  // namespace

MinisignKeyPair make_minisign_key_pair() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  MinisignKeyPair keys;
  crypto_sign_keypair(keys.public_key.data(), keys.secret_key.data());
  randombytes_buf(keys.key_id.data(), keys.key_id.size());
  return keys;
}

std::string base64_text(std::string_view bytes) {
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

std::string minisign_public_key_file(const MinisignKeyPair& keys) {
  return "untrusted comment: minisign public key " + key_id_hex(keys.key_id) + "\n" +
         base64_text("Ed" + bytes_of(keys.key_id) + bytes_of(keys.public_key)) + "\n";
}

std::string minisign_signature_file(const MinisignKeyPair& keys, std::string_view payload,
                                    std::string_view trusted_comment, SignatureKind kind) {
  std::string signed_bytes(payload);
  if (kind == SignatureKind::prehashed) {
    std::array<std::uint8_t, 64> hash{};
    crypto_generichash(hash.data(), hash.size(),
                       reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(),
                       nullptr, 0);
    signed_bytes = bytes_of(hash);
  }
  const std::string signature = bytes_of(sign(keys, signed_bytes));
  const std::string global = bytes_of(sign(keys, signature + std::string(trusted_comment)));
  const char* algorithm = kind == SignatureKind::prehashed ? "ED" : "Ed";
  return "untrusted comment: signature from a test key\n" +
         base64_text(algorithm + bytes_of(keys.key_id) + signature) + "\n" +
         "trusted comment: " + std::string(trusted_comment) + "\n" + base64_text(global) + "\n";
}

}  // namespace kestrune::testing
