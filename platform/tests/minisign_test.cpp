/*
 * Tests the parsing of minisign public key and signature files, each given as base64 of the whole
 * file. Also tests the verification of prehashed signatures against a BLAKE2b-512 hash of the
 * payload. Keys and signature files come from a test signer. Each test base64-encodes a file,
 * parses it, then checks the parsed fields, the verify result or the exact error text.
 */
#include "platform/updater/minisign.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/minisign_signer.hpp"

namespace kestrune {
namespace {

using testing::base64_text;
using testing::make_minisign_key_pair;
using testing::minisign_public_key_file;
using testing::minisign_signature_file;
using testing::MinisignKeyPair;
using testing::SignatureKind;

// The trusted comment the signer signs along with the payload; the parsed signature must return it
// byte for byte.
constexpr std::string_view kComment = "timestamp:1767225600\tfile:kestrune\thashed";

// Feeding the hasher in two updates must give the same digest as one pass, because verify_minisign
// takes the finished hash rather than the bytes.
Blake2b512 hash_of(std::string_view bytes) {
  Blake2b512Hasher hasher;
  // In two pieces, as a download arrives.
  const std::size_t half = bytes.size() / 2;
  hasher.update({reinterpret_cast<const std::uint8_t*>(bytes.data()), half});
  hasher.update({reinterpret_cast<const std::uint8_t*>(bytes.data()) + half, bytes.size() - half});
  return hasher.finish();
}

TEST(Minisign, PublicKeyFile) {
  const MinisignKeyPair keys = make_minisign_key_pair();
  const std::string file = minisign_public_key_file(keys);
  // 113 bytes form 38 three-byte groups, so the base64 text of the file is 4 × 38 = 152
  // characters.
  EXPECT_EQ(file.size(), 113u);
  const std::string text = base64_text(file);
  EXPECT_EQ(text.size(), 152u);
  auto key = parse_minisign_public_key(text);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(key->key_id, keys.key_id);
  EXPECT_EQ(key->key, keys.public_key);
  // The 16 characters from offset 39, on the comment line, are the key id written as
  // minisign_key_id_text writes it.
  EXPECT_EQ(file.substr(39, 16), minisign_key_id_text(keys.key_id));

  std::string without_final_line_end = file;
  without_final_line_end.pop_back();
  // The file's final newline is optional.
  EXPECT_TRUE(parse_minisign_public_key(base64_text(without_final_line_end)));

  const std::string key_line = file.substr(file.find('\n') + 1);
  // Each input must be refused: text that isn't base64, valid base64 cut one character short, and
  // files whose comment line is missing or misnamed, that have a third line, whose key line is too
  // short, or whose key line has the right length (2 + 40 bytes) but a leading tag the parser does
  // not take.
  for (const std::string& bad : {
           std::string("not base64!"),
           text.substr(0, 151),
           base64_text(key_line),                        // no comment line
           base64_text("comment\n" + key_line),          // not an untrusted comment
           base64_text(file + "extra\n"),                // a third line
           base64_text("untrusted comment: x\nRWQ=\n"),  // a short key line
           base64_text("untrusted comment: x\n" + base64_text("Xx" + std::string(40, 'k')) + "\n"),
       }) {
    EXPECT_FALSE(parse_minisign_public_key(bad)) << bad;
  }
}

TEST(Minisign, VerifiesAPrehashedSignatureAndItsTrustedComment) {
  const MinisignKeyPair keys = make_minisign_key_pair();
  const auto key = parse_minisign_public_key(base64_text(minisign_public_key_file(keys)));
  ASSERT_TRUE(key);
  const std::string payload = "the bytes of version 1.0.7\n";
  const std::string file = minisign_signature_file(keys, payload, kComment);

  auto signature = parse_minisign_signature(base64_text(file));
  ASSERT_TRUE(signature) << signature.error();
  // The trusted comment comes back exactly as it was signed.
  EXPECT_EQ(signature->trusted_comment, kComment);
  EXPECT_TRUE(verify_minisign(*key, *signature, hash_of(payload)));

  // A payload differing in one character hashes differently, so the check fails with the message
  // about the downloaded file.
  auto changed = verify_minisign(*key, *signature, hash_of("the bytes of version 1.0.8\n"));
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), "the update's signature does not match the downloaded file");

  MinisignSignature altered = *signature;
  // Changing only the comment's last character fails with its own message, so the comment is
  // checked apart from the payload hash.
  altered.trusted_comment.back() = 'X';
  auto comment = verify_minisign(*key, altered, hash_of(payload));
  ASSERT_FALSE(comment);
  EXPECT_EQ(comment.error(), "the update's trusted comment does not match its signature");

  const MinisignKeyPair other = make_minisign_key_pair();
  auto other_signature =
      parse_minisign_signature(base64_text(minisign_signature_file(other, payload, kComment)));
  ASSERT_TRUE(other_signature);
  auto other_key = verify_minisign(*key, *other_signature, hash_of(payload));
  ASSERT_FALSE(other_key);
  // A file signed by another key is refused, and the error names that other key's id.
  EXPECT_NE(other_key.error().find(minisign_key_id_text(other.key_id)), std::string::npos);
}

TEST(Minisign, RefusesLegacyAndMalformedSignatureFiles) {
  const MinisignKeyPair keys = make_minisign_key_pair();
  // second and third are the offsets where the second and third lines begin; the cases below
  // splice the file at them.
  const std::string good = minisign_signature_file(keys, "x", kComment);
  const std::size_t second = good.find('\n') + 1;
  const std::size_t third = good.find('\n', second) + 1;
  std::string unknown = good;
  // Overwrites the first three base64 characters of the signature line, which carry its leading
  // two bytes, with those of "Zz", so the algorithm tag becomes one the parser does not know.
  unknown.replace(second, 3, base64_text("Zz").substr(0, 3));

  struct Case {
    const char* what;
    std::string file;
    const char* error;
  };
  // Each case must fail with its exact message. The "three lines" case cuts after the newline
  // before the final one, which drops the last line.
  const Case cases[] = {
      {"legacy", minisign_signature_file(keys, "x", kComment, SignatureKind::legacy),
       "the signature is of the legacy kind (Ed); only prehashed (ED) is taken"},
      {"unknown algorithm", unknown, "the signature's algorithm is unknown"},
      {"three lines", good.substr(0, good.rfind('\n', good.size() - 2) + 1),
       "the signature is not a minisign signature file"},
      {"no trusted comment prefix",
       good.substr(0, third) + "comment: x" + good.substr(good.find('\n', third)),
       "the signature is not a minisign signature file"},
      {"short signature line",
       good.substr(0, second) + "RUQ=" + good.substr(good.find('\n', second)),
       "the signature's lines have the wrong size"},
  };
  for (const Case& c : cases) {
    auto parsed = parse_minisign_signature(base64_text(c.file));
    ASSERT_FALSE(parsed) << c.what;
    EXPECT_EQ(parsed.error(), c.error) << c.what;
  }
  // Text that isn't base64 gets its own message rather than one about the file's shape.
  EXPECT_EQ(parse_minisign_signature("%%%").error(), "the signature is not base64 text");
}

}  // namespace
}  // namespace kestrune
