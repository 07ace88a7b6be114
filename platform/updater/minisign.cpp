/*
 * Parses minisign key and signature files that arrive as base64 of the whole file, then verifies a
 * prehashed signature with libsodium. Each file is decoded, split into lines, checked for its
 * comment prefixes, and its base64 key or signature lines are decoded and checked for length and
 * algorithm tag. Fixed-offset bytes are then copied into arrays. verify_minisign compares key ids,
 * checks the Ed25519 signature over the caller's BLAKE2b-512 hash, then checks the global
 * signature over that signature plus the trusted comment. Blake2b512Hasher produces that hash in
 * pieces.
 */
#include "platform/updater/minisign.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace kestrune {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::optional<std::string> base64_decode(std::string_view text) {
  // Each 4 base64 characters give at most 3 bytes, and the extra 3 give headroom. For example, 10
  // characters get room for 10/4*3+3 = 9 bytes.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The file's lines without their line ends; a final line end is optional.
std::vector<std::string_view> lines_of(std::string_view file) {
  std::vector<std::string_view> lines;
  while (!file.empty()) {
    const std::size_t end = file.find('\n');
    std::string_view line = file.substr(0, end);
    // A trailing \r is dropped so CRLF files parse alike. A file ending in \n gives no empty last
    // line, because the loop stops once the rest is empty.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    file.remove_prefix(end + 1);
  }
  return lines;
}

// Copies exactly N bytes with no bounds check, so every caller first verifies that the source
// holds at least N.
template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& into, std::string_view from) {
  std::memcpy(into.data(), from.data(), N);
}

}  // namespace

bool sodium_ready() {
  // A function-local static runs sodium_init once, even with concurrent first calls, and later
  // calls return that first result.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view base64) {
  auto file = base64_decode(base64);
  if (!file) return std::unexpected("it is not base64 text");
  const std::vector<std::string_view> lines = lines_of(*file);
  // A decoded key file must have exactly two lines: the untrusted comment and the base64 key line.
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return std::unexpected("it is not a minisign public key file");
  }
  auto key = base64_decode(lines[1]);
  // The key line is 42 bytes: the tag "Ed", an 8-byte key id at offset 2 and the 32-byte key at
  // offset 10 (2 + 8 + 32).
  if (!key || key->size() != 42 || !key->starts_with("Ed")) {
    return std::unexpected("its key line is not an Ed25519 minisign key");
  }
  MinisignPublicKey parsed;
  copy_bytes(parsed.key_id, std::string_view(*key).substr(2, 8));
  copy_bytes(parsed.key, std::string_view(*key).substr(10, 32));
  return parsed;
}

std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view base64) {
  auto file = base64_decode(base64);
  if (!file) return std::unexpected("the signature is not base64 text");
  const std::vector<std::string_view> lines = lines_of(*file);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return std::unexpected("the signature is not a minisign signature file");
  }
  auto signature = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  // The signature line is 74 bytes (2-byte tag, 8-byte id, 64-byte signature), and the global line
  // is a bare 64-byte signature.
  if (!signature || signature->size() != 74 || !global || global->size() != 64) {
    return std::unexpected("the signature's lines have the wrong size");
  }
  // The "Ed" tag is checked first so the refusal names the legacy kind rather than reporting an
  // unknown algorithm.
  if (signature->starts_with("Ed")) {
    return std::unexpected(
        "the signature is of the legacy kind (Ed); only prehashed (ED) is taken");
  }
  if (!signature->starts_with("ED")) return std::unexpected("the signature's algorithm is unknown");
  MinisignSignature parsed;
  copy_bytes(parsed.key_id, std::string_view(*signature).substr(2, 8));
  copy_bytes(parsed.signature, std::string_view(*signature).substr(10, 64));
  // The comment has already lost any \r in lines_of, so it is signed and compared without it.
  parsed.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  copy_bytes(parsed.global_signature, *global);
  return parsed;
}

std::string minisign_key_id_text(const MinisignKeyId& key_id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  // Bytes are walked last to first, each as two hex digits, high nibble first. For example, bytes
  // 01 02 … 08 print as 0807060504030201.
  for (auto byte = key_id.rbegin(); byte != key_id.rend(); ++byte) {
    text += kHex[*byte >> 4];
    text += kHex[*byte & 0xF];
  }
  return text;
}

std::expected<void, std::string> verify_minisign(const MinisignPublicKey& key,
                                                 const MinisignSignature& signature,
                                                 const Blake2b512& hash) {
  if (!sodium_ready()) return std::unexpected("the signature library cannot start");
  if (signature.key_id != key.key_id) {
    return std::unexpected("the update is signed with key " +
                           minisign_key_id_text(signature.key_id) + ", not with this copy's key " +
                           minisign_key_id_text(key.key_id));
  }
  // The Ed25519 signature covers the 64-byte hash, not the file, so the caller must hash the
  // download first.
  if (crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(),
                                  key.key.data()) != 0) {
    return std::unexpected("the update's signature does not match the downloaded file");
  }
  // The global message is the 64 signature bytes followed directly by the comment's bytes, so an
  // edited comment fails here even after the hash check passed.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                  global_message.size(), key.key.data()) != 0) {
    return std::unexpected("the update's trusted comment does not match its signature");
  }
  return {};
}

Blake2b512Hasher::Blake2b512Hasher() {
  sodium_ready();
  // No key (null, 0) and a 64-byte output select plain BLAKE2b-512.
  crypto_generichash_init(&state_, nullptr, 0, 64);
}

void Blake2b512Hasher::update(std::span<const std::uint8_t> bytes) {
  crypto_generichash_update(&state_, bytes.data(), bytes.size());
}

Blake2b512 Blake2b512Hasher::finish() {
  Blake2b512 hash{};
  crypto_generichash_final(&state_, hash.data(), hash.size());
  return hash;
}

}  // namespace kestrune
