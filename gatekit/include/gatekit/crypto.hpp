#pragma once
// Secrets the service reads back are sealed with XChaCha20-Poly1305 under the master key;
// secrets it only recognises are kept as SHA-256 hex. Everything here is a pure function of its
// inputs and the operating system's random source, safe to call from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gatekit::crypto {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline constexpr std::size_t k_key_bytes = 32;
inline constexpr std::size_t k_nonce_bytes = 24;
inline constexpr std::size_t k_tag_bytes = 16;
// A sealed blob is exactly this much longer than its plaintext.
inline constexpr std::size_t k_sealed_overhead = k_nonce_bytes + k_tag_bytes;

inline ByteView as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Bytes that must not linger in memory: zeroed when destroyed, assigned over or moved from.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(ByteView bytes);
  // `size` zero bytes, to be filled in place.
  explicit SecretBytes(std::size_t size);
  SecretBytes(const SecretBytes& other);
  SecretBytes(SecretBytes&& other) noexcept;
  SecretBytes& operator=(const SecretBytes& other);
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  ~SecretBytes();

  void clear() noexcept;

  std::uint8_t* data() noexcept { return m_data; }
  const std::uint8_t* data() const noexcept { return m_data; }
  std::size_t size() const noexcept { return m_size; }
  bool empty() const noexcept { return m_size == 0; }
  ByteView view() const noexcept { return {m_data, m_size}; }
  // The bytes as text (not checked for UTF-8).
  std::string_view as_text() const noexcept {
    return {reinterpret_cast<const char*>(m_data), m_size};
  }

 private:
  std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
};

// Overwrites a buffer's whole capacity with zeros and empties it.
void wipe(Bytes& bytes) noexcept;

// XChaCha20-Poly1305 under the 32-byte master key. A sealed blob is the 24-byte nonce, the
// ciphertext and the 16-byte tag; no associated data, no version byte, so a blob opens only
// with the key that sealed it. Immutable; its copy of the key is wiped when dropped.
class Crypto {
 public:
  // Throws common::Error unless the key is exactly 32 bytes.
  explicit Crypto(ByteView master_key);

  // A fresh random nonce for every call. Throws "AEAD encryption failed: ...".
  Bytes encrypt(ByteView plaintext) const;
  Bytes encrypt(std::string_view plaintext) const { return encrypt(as_bytes(plaintext)); }
  // Throws "ciphertext too short: N bytes" below 24 bytes, else "AEAD decryption failed: ..."
  // whenever the tag does not verify. Never returns partial plaintext.
  SecretBytes decrypt(ByteView blob) const;

 private:
  SecretBytes m_key;
};

// Fills `out` from the operating system's random source.
void fill_random(std::span<std::uint8_t> out);
SecretBytes random_secret(std::size_t size);

// 32 random bytes in base64url without padding: 43 characters of A-Z, a-z, 0-9, "-", "_".
std::string generate_token();

std::array<std::uint8_t, 32> sha256(ByteView data);
// Lower-case hex SHA-256 of the text's bytes: the stored form of every code and token.
std::string sha256_hex(std::string_view text);

// HMAC-SHA256 (RFC 2104) with a key of any length.
std::array<std::uint8_t, 32> hmac_sha256(ByteView key, ByteView data);

// Compares every byte without stopping early; only the lengths may show in the timing.
bool constant_time_equal(ByteView a, ByteView b);

// RFC 7636 S256: base64url(SHA-256(verifier)) equals the challenge, compared in constant time.
// The verifier's length and alphabet are the caller's business.
bool verify_pkce_s256(std::string_view code_verifier, std::string_view code_challenge);

std::string to_hex(ByteView bytes);

// Standard alphabet with "=" padding.
std::string base64_encode(ByteView bytes);
// URL-safe alphabet, no padding.
std::string base64url_encode(ByteView bytes);
// The decoders accept only canonical text (the padding rule of their alphabet, zero unused
// bits in the last character) and throw common::Error saying what is wrong otherwise.
Bytes base64_decode(std::string_view text);
Bytes base64url_decode(std::string_view text);

// The master key from its text form: standard base64 with padding, surrounding white space
// ignored, exactly 32 bytes. Throws "GATEKIT_MASTER_KEY is not valid base64" over the
// decoder's reason, or "master key must decode to 32 bytes, got N".
SecretBytes decode_master_key(std::string_view text);

}  // namespace gatekit::crypto
