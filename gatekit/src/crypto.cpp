/*
 * Seals and opens secrets with XChaCha20-Poly1305, and supplies the random values, hashes, MACs
 * and base64 or hex forms around them. Crypto holds the master key: encrypt draws a fresh nonce,
 * calls aead_seal and puts the nonce in front of the result, and decrypt splits the blob at the
 * same place before calling aead_open. Keys and opened plaintext travel in SecretBytes, which
 * zeroes its buffer before freeing it. Functions that encrypt, hash, draw random bytes or convert
 * base64 run ensure_sodium first, so callers need no set-up step.
 */
#include <gatekit/crypto.hpp>

#include <algorithm>
#include <cstring>

#include <sodium.h>

#include <fmt/format.h>

#include <common/error.hpp>

#include "crypto_internal.hpp"

namespace gatekit::crypto {

namespace detail {

void ensure_sodium() {
  // The static is initialised once, even when several threads arrive together, and keeps its
  // outcome: after a failure each later call throws again without retrying. sodium_init returns 1
  // if the library was already initialised, hence >= 0 and not == 0.
  static const bool ready = sodium_init() >= 0;
  if (!ready) {
    throw common::Error("libsodium could not be initialised");
  }
}

Bytes aead_seal(ByteView key, ByteView nonce, ByteView plaintext, ByteView associated_data) {
  ensure_sodium();
  if (key.size() != k_key_bytes || nonce.size() != k_nonce_bytes) {
    common::fail("AEAD encryption failed: key or nonce of the wrong length");
  }
  if (plaintext.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX) {
    common::fail("AEAD encryption failed: plaintext too long ({} bytes)", plaintext.size());
  }
  // The output grows by the tag alone: 5 bytes of plaintext give 21 bytes.
  Bytes out(plaintext.size() + k_tag_bytes);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(
          out.data(), &written, plaintext.data(), plaintext.size(), associated_data.data(),
          associated_data.size(), nullptr, nonce.data(), key.data()) != 0) {
    common::fail("AEAD encryption failed: the cipher refused the input");
  }
  out.resize(written);
  return out;
}

std::optional<SecretBytes> aead_open(ByteView key, ByteView nonce, ByteView sealed,
                                     ByteView associated_data) {
  ensure_sodium();
  // Input shorter than a tag must stop here, because the unsigned subtraction below would wrap to
  // a huge size. Wrong lengths and a failed tag look alike to the caller.
  if (key.size() != k_key_bytes || nonce.size() != k_nonce_bytes || sealed.size() < k_tag_bytes) {
    return std::nullopt;
  }
  SecretBytes out(sealed.size() - k_tag_bytes);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          out.data(), &written, nullptr, sealed.data(), sealed.size(), associated_data.data(),
          associated_data.size(), nonce.data(), key.data()) != 0) {
    return std::nullopt;
  }
  return out;
}

// Trims whitespace at both ends, so a key read with a trailing newline still decodes, and then
// insists on the exact key length. Text of whitespace alone becomes empty and fails on that length
// check.
SecretBytes decode_key(std::string_view text, std::string_view variable, std::string_view what) {
  constexpr std::string_view k_space = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(k_space);
  text = first == std::string_view::npos
             ? std::string_view()
             : text.substr(first, text.find_last_not_of(k_space) - first + 1);
  Bytes raw =
      common::with_context_lazy([&] { return fmt::format("{} is not valid base64", variable); },
                                [&] { return base64_decode(text); });
  SecretBytes key(raw);
  // The plain vector is wiped as soon as the copy exists, before the length check can throw.
  wipe(raw);
  if (key.size() != k_key_bytes) {
    common::fail("{} must decode to {} bytes, got {}", what, k_key_bytes, key.size());
  }
  return key;
}

}  // namespace detail

namespace {

// Returns a new buffer that the caller owns, or null for empty input, so an empty SecretBytes
// holds no allocation.
std::uint8_t* copy_bytes(ByteView bytes) {
  if (bytes.empty()) {
    return nullptr;
  }
  auto* data = new std::uint8_t[bytes.size()];
  std::memcpy(data, bytes.data(), bytes.size());
  return data;
}

}  // namespace

SecretBytes::SecretBytes(ByteView bytes) : m_data(copy_bytes(bytes)), m_size(bytes.size()) {}

SecretBytes::SecretBytes(std::size_t size)
    : m_data(size == 0 ? nullptr : new std::uint8_t[size]()), m_size(size) {}

SecretBytes::SecretBytes(const SecretBytes& other) : SecretBytes(other.view()) {}

// The source must give up its pointer, or both destructors would free the same buffer.
SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : m_data(other.m_data), m_size(other.m_size) {
  other.m_data = nullptr;
  other.m_size = 0;
}

SecretBytes& SecretBytes::operator=(const SecretBytes& other) {
  if (this != &other) {
    // Copying before clear() means a failed allocation throws with the old secret still intact.
    std::uint8_t* fresh = copy_bytes(other.view());
    clear();
    m_data = fresh;
    m_size = other.m_size;
  }
  return *this;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    clear();
    m_data = other.m_data;
    m_size = other.m_size;
    other.m_data = nullptr;
    other.m_size = 0;
  }
  return *this;
}

SecretBytes::~SecretBytes() {
  clear();
}

void SecretBytes::clear() noexcept {
  if (m_data != nullptr) {
    // A plain memset just before delete[] may be optimised away; sodium_memzero is not.
    sodium_memzero(m_data, m_size);
    delete[] m_data;
  }
  m_data = nullptr;
  m_size = 0;
}

void wipe(Bytes& bytes) noexcept {
  // Growing to the full capacity never reallocates, and it brings bytes left over from an earlier,
  // longer content within reach of the wipe.
  bytes.resize(bytes.capacity());
  if (!bytes.empty()) {
    sodium_memzero(bytes.data(), bytes.size());
  }
  bytes.clear();
}

Crypto::Crypto(ByteView master_key) {
  if (master_key.size() != k_key_bytes) {
    common::fail("master key must be {} bytes, got {}", k_key_bytes, master_key.size());
  }
  detail::ensure_sodium();
  m_key = SecretBytes(master_key);
}

// The blob is nonce, ciphertext, tag: 5 bytes of plaintext become 24 + 5 + 16 = 45. A new random
// nonce per call makes equal plaintexts give different blobs, so blobs can't be compared to find
// equal secrets.
Bytes Crypto::encrypt(ByteView plaintext) const {
  std::array<std::uint8_t, k_nonce_bytes> nonce{};
  fill_random(nonce);
  Bytes sealed = detail::aead_seal(m_key.view(), nonce, plaintext, {});
  Bytes blob(nonce.size() + sealed.size());
  std::copy(nonce.begin(), nonce.end(), blob.begin());
  std::copy(sealed.begin(), sealed.end(), blob.begin() + nonce.size());
  return blob;
}

SecretBytes Crypto::decrypt(ByteView blob) const {
  // Only the nonce length is checked here. A blob of 24 to 39 bytes has no room for a whole tag
  // and comes back from aead_open as a failed one.
  if (blob.size() < k_nonce_bytes) {
    common::fail("ciphertext too short: {} bytes", blob.size());
  }
  auto opened =
      detail::aead_open(m_key.view(), blob.first(k_nonce_bytes), blob.subspan(k_nonce_bytes), {});
  if (!opened) {
    throw common::Error(
        "AEAD decryption failed: the authentication tag does not match (wrong key, or the "
        "blob was altered or truncated)");
  }
  return std::move(*opened);
}

void fill_random(std::span<std::uint8_t> out) {
  detail::ensure_sodium();
  randombytes_buf(out.data(), out.size());
}

SecretBytes random_secret(std::size_t size) {
  SecretBytes secret(size);
  fill_random({secret.data(), secret.size()});
  return secret;
}

// 32 random bytes become 43 URL-safe characters without padding; the raw copy is wiped before
// returning.
std::string generate_token() {
  std::array<std::uint8_t, 32> raw{};
  fill_random(raw);
  std::string token = base64url_encode(raw);
  sodium_memzero(raw.data(), raw.size());
  return token;
}

std::array<std::uint8_t, 32> sha256(ByteView data) {
  detail::ensure_sodium();
  std::array<std::uint8_t, 32> digest{};
  crypto_hash_sha256(digest.data(), data.data(), data.size());
  return digest;
}

std::string sha256_hex(std::string_view text) {
  return to_hex(sha256(as_bytes(text)));
}

std::array<std::uint8_t, 32> hmac_sha256(ByteView key, ByteView data) {
  detail::ensure_sodium();
  // The streaming form accepts a key of any length, while libsodium's one-shot call takes a fixed
  // 32 bytes. The state is derived from the key, so it is wiped after use.
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key.data(), key.size());
  crypto_auth_hmacsha256_update(&state, data.data(), data.size());
  std::array<std::uint8_t, 32> mac{};
  crypto_auth_hmacsha256_final(&state, mac.data());
  sodium_memzero(&state, sizeof state);
  return mac;
}

// Differences are gathered over the whole length, so the time taken doesn't show where the first
// mismatch lies. A length mismatch does return early.
bool constant_time_equal(ByteView a, ByteView b) {
  if (a.size() != b.size()) {
    return false;
  }
  std::uint8_t diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<std::uint8_t>(a[i] ^ b[i]);
  }
  // Keep the compiler from turning the loop into an early exit.
  volatile std::uint8_t result = diff;
  return result == 0;
}

// The derived text has 43 characters and no padding, so a challenge sent with a trailing '=' has
// 44 and is refused by the length test.
bool verify_pkce_s256(std::string_view code_verifier, std::string_view code_challenge) {
  std::string derived = base64url_encode(sha256(as_bytes(code_verifier)));
  return constant_time_equal(as_bytes(derived), as_bytes(code_challenge));
}

std::string to_hex(ByteView bytes) {
  static constexpr char k_digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // High nibble first: 0xaf gives 'a', then 'f'.
    out.push_back(k_digits[b >> 4]);
    out.push_back(k_digits[b & 0x0f]);
  }
  return out;
}

namespace {

std::string encode(ByteView bytes, int variant) {
  detail::ensure_sodium();
  // The encoded length counts the closing NUL, which the strlen below cuts off: 32 bytes in the
  // URL-safe variant reserve 44 characters and keep 43.
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), variant);
  out.resize(std::strlen(out.c_str()));
  return out;
}

bool in_alphabet(char c, bool url_safe) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
    return true;
  }
  return url_safe ? (c == '-' || c == '_') : (c == '+' || c == '/');
}

// Why libsodium refused the text. The offending character itself is never echoed: the text
// may be a key.
[[noreturn]] void fail_decode(std::string_view text, bool url_safe) {
  // Runs only after decode has refused the text, and rules out causes in turn. What remains at the
  // end is a last character with stray bits: in "QR==" the R carries 010001, but only its top two
  // bits belong to the single decoded byte.
  std::size_t padding = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '=' && url_safe) {
      common::fail("invalid character at offset {}: padding is not allowed", i);
    }
    if (c == '=') {
      ++padding;
    } else if (!in_alphabet(c, url_safe) || padding > 0) {
      common::fail("invalid character at offset {}", i);
    }
  }
  if (url_safe && text.size() % 4 == 1) {
    common::fail("invalid length {}", text.size());
  }
  if (!url_safe && text.size() % 4 != 0) {
    common::fail("invalid length {}: padding is required", text.size());
  }
  if (padding > 2) {
    common::fail("invalid padding");
  }
  common::fail("non-zero unused bits in the last character");
}

Bytes decode(std::string_view text, bool url_safe) {
  detail::ensure_sodium();
  int variant =
      url_safe ? sodium_base64_VARIANT_URLSAFE_NO_PADDING : sodium_base64_VARIANT_ORIGINAL;
  // Rounded up to cover a partial last group: 43 characters give 10 * 3 + 3 = 33, enough for 32
  // bytes.
  Bytes out(text.size() / 4 * 3 + 3);
  std::size_t written = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium may report success after stopping at a character it doesn't
  // know, so the end has to be compared as well.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written, &end,
                        variant) != 0 ||
      end != text.data() + text.size()) {
    wipe(out);
    fail_decode(text, url_safe);
  }
  out.resize(written);
  return out;
}

}  // namespace

std::string base64_encode(ByteView bytes) {
  return encode(bytes, sodium_base64_VARIANT_ORIGINAL);
}

std::string base64url_encode(ByteView bytes) {
  return encode(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

Bytes base64_decode(std::string_view text) {
  return decode(text, false);
}

Bytes base64url_decode(std::string_view text) {
  return decode(text, true);
}

SecretBytes decode_master_key(std::string_view text) {
  return detail::decode_key(text, "GATEKIT_MASTER_KEY", "master key");
}

}  // namespace gatekit::crypto
