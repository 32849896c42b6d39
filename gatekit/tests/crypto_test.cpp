/*
 * Checks the crypto library against published vectors where the output is fixed, and by round
 * trips, tampering and counting where a random nonce or token makes it vary. Sealing is tested at
 * two levels: the detail functions take the nonce as an argument and can be compared with a
 * vector, while Crypto picks its own nonce and is tied back to them by cutting its blob apart.
 * Several suites compare exception messages, so changing the wording of an error breaks tests
 * here. The tests share just a constant key and small helpers, so they can run in any order.
 */
#include <gatekit/crypto.hpp>

#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "crypto_internal.hpp"

namespace crypto = gatekit::crypto;
using crypto::Bytes;

namespace {

// Takes two digits per byte, so "5051" gives 0x50, 0x51. The bound i + 1 < size drops a trailing
// odd digit, and an empty string gives no bytes.
Bytes from_hex(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// Counts up from first and wraps at 256 through the cast: series(7, 1000) reaches 0xff at index
// 248 and goes on with 0x00.
Bytes series(std::uint8_t first, std::size_t n) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<std::uint8_t>(first + i);
  }
  return out;
}

// Turns the outcome into text so that one EXPECT_EQ covers both cases: a call that wrongly
// succeeds shows up as "(no error)" instead of the expected message.
std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// Bytes 0x01 to 0x20, the 32 bytes that the Crypto constructor demands.
const Bytes k_key = series(1, 32);

// The AEAD_XChaCha20_Poly1305 example of the IETF XChaCha draft, appendix A.3.1.
TEST(Aead, MatchesTheXChaChaDraftVector) {
  Bytes key = series(0x80, 32);
  Bytes nonce = series(0x40, 24);
  Bytes aad = from_hex("50515253c0c1c2c3c4c5c6c7");
  std::string plaintext =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
      "future, sunscreen would be it.";
  // The last piece is the 16-byte tag; the pieces before it are the ciphertext, 114 bytes like the
  // plaintext.
  std::string expected =
      "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb"
      "731c7f1b0b4aa6440bf3a82f4eda7e39ae64c6708c54c216cb96b72e1213b452"
      "2f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff9"
      "21f9664c97637da9768812f615c68b13b52e"
      "c0875924c1c7987947deafd8780acf49";

  Bytes sealed = crypto::detail::aead_seal(key, nonce, crypto::as_bytes(plaintext), aad);
  EXPECT_EQ(crypto::to_hex(sealed), expected);

  auto opened = crypto::detail::aead_open(key, nonce, sealed, aad);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->as_text(), plaintext);
  // The associated data is authenticated but not part of the sealed bytes, so the opener must
  // supply the same value. A different one gives an empty optional here, not an exception.
  EXPECT_FALSE(crypto::detail::aead_open(key, nonce, sealed, from_hex("50")).has_value());
}

// A blob is the nonce, then what the AEAD gives for that nonce with no associated data.
TEST(Crypto, BlobIsNonceCiphertextAndTag) {
  crypto::Crypto c(k_key);
  Bytes blob = c.encrypt(std::string_view("hello"));
  // 5 + 40 = 45 bytes. This must be an ASSERT, since the iterator arithmetic below needs at least
  // 24 bytes.
  ASSERT_EQ(blob.size(), 5 + crypto::k_sealed_overhead);
  Bytes nonce(blob.begin(), blob.begin() + 24);
  Bytes rest(blob.begin() + 24, blob.end());
  // Sealing is deterministic once the nonce is known, so repeating it with the nonce read from the
  // blob must give the same ciphertext and tag.
  EXPECT_EQ(crypto::detail::aead_seal(k_key, nonce, crypto::as_bytes("hello"), {}), rest);
}

TEST(Crypto, SealsAndOpensEveryLength) {
  crypto::Crypto c(k_key);
  // 0 leaves a blob of nonce and tag alone, 16 fills one Poly1305 block exactly, 20 leaves a
  // partial one, and 1000 runs over many 64-byte ChaCha20 blocks.
  for (std::size_t n : {0u, 1u, 16u, 20u, 1000u}) {
    Bytes plaintext = series(7, n);
    Bytes first = c.encrypt(plaintext);
    Bytes second = c.encrypt(plaintext);
    EXPECT_EQ(first.size(), n + 40) << n;
    EXPECT_NE(first, second) << "a fresh nonce for every sealing, length " << n;
    EXPECT_EQ(crypto::to_hex(c.decrypt(first).view()), crypto::to_hex(plaintext));
    EXPECT_EQ(crypto::to_hex(c.decrypt(second).view()), crypto::to_hex(plaintext));
  }
}

// One way to spoil a blob. The name becomes part of the test name, so it must be unique and hold
// just letters, digits and underscores.
struct BadBlob {
  std::string name;
  std::function<Bytes(const Bytes& good)> make;
  // A prefix of the expected error; text that follows it in the exception is not compared.
  std::string message;
};

class CryptoRefuses : public ::testing::TestWithParam<BadBlob> {};

// Seals a new blob for each case and cuts the error to the length of the expected message. A blob
// that opens after all yields "(no error)" and fails the comparison.
TEST_P(CryptoRefuses, BlobThatDoesNotOpen) {
  crypto::Crypto c(k_key);
  Bytes good = c.encrypt(std::string_view("a YouTrack token"));
  EXPECT_EQ(
      error_of([&] { c.decrypt(GetParam().make(good)); }).substr(0, GetParam().message.size()),
      GetParam().message);
}

// Works on its own copy, so the good blob can be reused. XOR with 1 changes the byte whatever its
// value; the offset must lie inside the blob.
Bytes flip(Bytes b, std::size_t at) {
  b[at] ^= 0x01;
  return b;
}

// The good blob has 16 + 40 = 56 bytes: nonce at 0 to 23, ciphertext from 24, tag up to 55. Under
// 24 bytes there is no whole nonce and the length message applies; from 24 to 39 the nonce is
// there but no full tag fits, and that is reported as a decryption failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, CryptoRefuses,
    ::testing::Values(
        BadBlob{"empty", [](const Bytes&) { return Bytes{}; }, "ciphertext too short: 0 bytes"},
        BadBlob{"bytes23", [](const Bytes& g) { return Bytes(g.begin(), g.begin() + 23); },
                "ciphertext too short: 23 bytes"},
        BadBlob{"bytes24", [](const Bytes& g) { return Bytes(g.begin(), g.begin() + 24); },
                "AEAD decryption failed: "},
        BadBlob{"bytes39", [](const Bytes& g) { return Bytes(g.begin(), g.begin() + 39); },
                "AEAD decryption failed: "},
        BadBlob{"truncated", [](const Bytes& g) { return Bytes(g.begin(), g.end() - 1); },
                "AEAD decryption failed: "},
        BadBlob{"nonce_changed", [](const Bytes& g) { return flip(g, 0); },
                "AEAD decryption failed: "},
        BadBlob{"ciphertext_changed", [](const Bytes& g) { return flip(g, 24); },
                "AEAD decryption failed: "},
        BadBlob{"tag_changed", [](const Bytes& g) { return flip(g, g.size() - 1); },
                "AEAD decryption failed: "},
        BadBlob{"other_key",
                [](const Bytes&) {
                  // A well-formed blob sealed under another key, so the key is the sole reason for
                  // refusal.
                  return crypto::Crypto(series(2, 32)).encrypt(std::string_view("x"));
                },
                "AEAD decryption failed: "}),
    [](const auto& info) { return info.param.name; });

TEST(Crypto, EveryChangedByteIsRefused) {
  crypto::Crypto c(k_key);
  Bytes good = c.encrypt(std::string_view("secret"));
  // Six bytes of text make a 46-byte blob, so offsets 0 to 45 cover nonce, ciphertext and tag.
  for (std::size_t i = 0; i < good.size(); ++i) {
    EXPECT_THROW(c.decrypt(flip(good, i)), std::exception) << "byte " << i;
  }
}

TEST(Crypto, RefusesAKeyOfAnotherLength) {
  // The constructor itself throws, before anything is sealed.
  EXPECT_EQ(error_of([] { crypto::Crypto(series(0, 16)); }), "master key must be 32 bytes, got 16");
}

// RFC 4231, test cases 1 to 7 (case 5 compares its 128-bit truncation).
struct HmacCase {
  Bytes key;
  std::string data;
  // Lowercase hex, possibly shortened; its length decides how much of the result is compared.
  std::string mac;
};

class Hmac : public ::testing::TestWithParam<HmacCase> {};

TEST_P(Hmac, MatchesRfc4231) {
  const auto& p = GetParam();
  std::string mac = crypto::to_hex(crypto::hmac_sha256(p.key, crypto::as_bytes(p.data)));
  // A 32-digit mac checks the first 16 bytes, a 64-digit one the whole result.
  EXPECT_EQ(mac.substr(0, p.mac.size()), p.mac);
}

// The 131-byte keys exceed the 64-byte block of SHA-256, so HMAC hashes them first; the shorter
// keys are padded with zeros instead.
INSTANTIATE_TEST_SUITE_P(
    Rfc4231, Hmac,
    ::testing::Values(
        HmacCase{Bytes(20, 0x0b), "Hi There",
                 "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        HmacCase{Bytes{'J', 'e', 'f', 'e'}, "what do ya want for nothing?",
                 "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        HmacCase{Bytes(20, 0xaa), std::string(50, '\xdd'),
                 "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        HmacCase{series(1, 25), std::string(50, '\xcd'),
                 "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        HmacCase{Bytes(20, 0x0c), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
        HmacCase{Bytes(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
                 "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        HmacCase{Bytes(131, 0xaa),
                 "This is a test using a larger than block-size key and a larger than block-size "
                 "data. The key needs to be hashed before being used by the HMAC algorithm.",
                 "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"}));

struct PkceCase {
  std::string verifier;
  std::string challenge;
  bool ok;
};

class Pkce : public ::testing::TestWithParam<PkceCase> {};

// S256 compares the challenge with the unpadded base64url text of the verifier's SHA-256. The near
// misses change the case of one letter, append "=", alter the last verifier character or leave the
// challenge empty; each must return false and not throw.
TEST_P(Pkce, S256) {
  EXPECT_EQ(crypto::verify_pkce_s256(GetParam().verifier, GetParam().challenge), GetParam().ok);
}

// The pair of RFC 7636, appendix B, and near misses.
INSTANTIATE_TEST_SUITE_P(
    Rfc7636, Pkce,
    ::testing::Values(PkceCase{"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk",
                               "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM", true},
                      PkceCase{"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk",
                               "e9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM", false},
                      PkceCase{"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk",
                               "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM=", false},
                      PkceCase{"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXj",
                               "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM", false},
                      PkceCase{"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", "", false}));

TEST(Token, Is43UrlSafeCharactersAndNeverRepeats) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string t = crypto::generate_token();
    // 43 characters is what 32 bytes take in unpadded base64url: 256 bits at 6 per character,
    // rounded up.
    ASSERT_EQ(t.size(), 43u);
    EXPECT_THAT(t, ::testing::MatchesRegex("[A-Za-z0-9_-]+"));
    seen.insert(t);
  }
  // A set drops duplicates, so 200 entries mean that no two tokens were equal.
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Sha256Hex, KnownDigests) {
  EXPECT_EQ(crypto::sha256_hex(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(crypto::sha256_hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ConstantTimeEqual, ComparesContentAndLength) {
  EXPECT_TRUE(crypto::constant_time_equal(crypto::as_bytes("abc"), crypto::as_bytes("abc")));
  EXPECT_FALSE(crypto::constant_time_equal(crypto::as_bytes("abc"), crypto::as_bytes("abd")));
  // A matching prefix is not enough; the lengths must agree too.
  EXPECT_FALSE(crypto::constant_time_equal(crypto::as_bytes("abc"), crypto::as_bytes("ab")));
  EXPECT_TRUE(crypto::constant_time_equal({}, {}));
}

struct DecodeCase {
  std::string text;
  // Picks the decoder: true for base64url_decode, which forbids padding, false for base64_decode,
  // which requires it.
  bool url_safe;
  std::string hex_or_error;  // hex on success, "!" and the message on failure
};

class Base64Decode : public ::testing::TestWithParam<DecodeCase> {};

// Folds success and failure into one string. "!" is no hex digit, so an error can't pass for
// decoded bytes.
TEST_P(Base64Decode, AcceptsOnlyCanonicalText) {
  const auto& p = GetParam();
  std::string got;
  try {
    got = crypto::to_hex(p.url_safe ? crypto::base64url_decode(p.text)
                                    : crypto::base64_decode(p.text));
  } catch (const std::exception& e) {
    got = std::string("!") + e.what();
  }
  EXPECT_EQ(got, p.hex_or_error) << p.text;
}

// In "Zm9vYh==" the last group carries 12 bits for one byte, leaving 4 unused; "h" is 33, so its
// low bits are 0001, while "g" is 32 and leaves zeros. "Zm9v YQ==" has a bad length as well, 9,
// yet the space is what gets reported. "Zm9vY" fails since one leftover character holds 6 bits,
// less than a byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Decode,
    ::testing::Values(DecodeCase{"", false, ""}, DecodeCase{"Zm9vYg==", false, "666f6f62"},
                      DecodeCase{"+/8=", false, "fbff"},
                      DecodeCase{"Zm9vYg", false, "!invalid length 6: padding is required"},
                      DecodeCase{"Zm9vYh==", false, "!non-zero unused bits in the last character"},
                      DecodeCase{"Zm9v YQ==", false, "!invalid character at offset 4"},
                      DecodeCase{"Zm=vYg==", false, "!invalid character at offset 3"},
                      DecodeCase{"Zg===", false, "!invalid length 5: padding is required"},
                      DecodeCase{"-_8", true, "fbff"}, DecodeCase{"Zm9vYg", true, "666f6f62"},
                      DecodeCase{"Zm9vYg==", true,
                                 "!invalid character at offset 6: padding is not allowed"},
                      DecodeCase{"+/8", true, "!invalid character at offset 0"},
                      DecodeCase{"Zm9vYh", true, "!non-zero unused bits in the last character"},
                      DecodeCase{"Zm9vY", true, "!invalid length 5"}));

TEST(Base64, EncodesBothAlphabets) {
  // The first three bytes split into the values 62, 63, 63, 63, the two on which the alphabets
  // differ; the fourth byte leaves a short group, which shows the padding.
  Bytes b{0xfb, 0xff, 0xff, 0x66};
  EXPECT_EQ(crypto::base64_encode(b), "+///Zg==");
  EXPECT_EQ(crypto::base64url_encode(b), "-___Zg");
  EXPECT_EQ(crypto::base64_encode({}), "");
}

TEST(SecretBytes, CopiesAndMovesKeepTheBytes) {
  crypto::SecretBytes a(crypto::as_bytes("key"));
  // Copied before the move, so b must still hold its bytes after a has given them up.
  crypto::SecretBytes b = a;
  crypto::SecretBytes c = std::move(a);
  EXPECT_EQ(b.as_text(), "key");
  EXPECT_EQ(c.as_text(), "key");
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty by contract
  b = c;
  EXPECT_EQ(b.as_text(), "key");
}

}  // namespace
