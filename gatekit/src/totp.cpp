/*
 * Computes and checks time-based one-time codes and builds the otpauth URI that hands a secret to
 * an authenticator app. A code is an HMAC-SHA1 over a step number, cut down to six digits, where
 * the step is the Unix time divided by the period. Checking recomputes the codes for the
 * neighbouring steps and returns the step that matched, which the caller can pass back as
 * last_step to refuse the same code again.
 */
#include <gatekit/totp.hpp>

#include <array>

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <common/error.hpp>
#include <common/text.hpp>

namespace gatekit::totp {

namespace {

std::array<std::uint8_t, 20> hmac_sha1(crypto::ByteView key, crypto::ByteView data) {
  std::array<std::uint8_t, 20> mac{};
  unsigned int size = 0;
  // An empty key still needs a valid pointer.
  static const std::uint8_t k_empty = 0;
  if (HMAC(EVP_sha1(), key.empty() ? &k_empty : key.data(), static_cast<int>(key.size()),
           data.data(), data.size(), mac.data(), &size) == nullptr ||
      size != mac.size()) {
    common::fail("HMAC-SHA1 failed");
  }
  return mac;
}

bool is_six_digits(std::string_view text) {
  if (text.size() != static_cast<std::size_t>(k_digits)) {
    return false;
  }
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// Plain division rounds toward zero, which would put times just before and after zero in one step.
// Here -1 over 30 gives -1, not 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) {
    --q;
  }
  return q;
}

}  // namespace

std::string code_at_step(crypto::ByteView secret, std::int64_t step) {
  std::array<std::uint8_t, 8> counter{};
  auto value = static_cast<std::uint64_t>(step);
  // Writes the step as eight bytes with the highest first, so step 1 becomes seven zero bytes and
  // then 1.
  for (int i = 7; i >= 0; --i) {
    counter[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value & 0xFF);
    value >>= 8;
  }
  const auto mac = hmac_sha1(secret, counter);
  // The low four bits of the last byte choose where to read: 0x5A gives offset 10 and bytes 10 to
  // 13. The largest offset, 15, reads up to byte 18, inside the 20-byte MAC.
  const std::size_t offset = mac[19] & 0x0F;
  const std::uint32_t truncated = (static_cast<std::uint32_t>(mac[offset] & 0x7F) << 24) |
                                  (static_cast<std::uint32_t>(mac[offset + 1]) << 16) |
                                  (static_cast<std::uint32_t>(mac[offset + 2]) << 8) |
                                  static_cast<std::uint32_t>(mac[offset + 3]);
  // Leading zeros are kept: 1000042 leaves 42, shown as "000042".
  return fmt::format("{:06}", truncated % 1000000u);
}

std::optional<std::int64_t> verify_code(crypto::ByteView secret, std::string_view code,
                                        std::int64_t now, std::optional<std::int64_t> last_step) {
  const std::string_view typed = common::text::trim(code);
  if (!is_six_digits(typed)) {
    return std::nullopt;
  }
  const std::int64_t current = floor_div(now, k_period_seconds);
  std::optional<std::int64_t> matched;
  // Accepts one step either side of the current one. With a period of 30 and now at 95, current is
  // 3 and steps 2 to 4 are tried; a last_step of 3 leaves only 4. The loop does not stop at a
  // match, so the latest matching step wins.
  for (std::int64_t step = current - 1; step <= current + 1; ++step) {
    if (last_step && step <= *last_step) {
      continue;
    }
    const std::string expected = code_at_step(secret, step);
    if (crypto::constant_time_equal(crypto::as_bytes(expected), crypto::as_bytes(typed))) {
      matched = step;
    }
  }
  return matched;
}

std::string urlencode(std::string_view text) {
  static constexpr char k_hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Without the cast, a byte above 0x7F could be negative and index k_hex out of range.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(k_hex[b >> 4]);
      out.push_back(k_hex[b & 0x0F]);
    }
  }
  return out;
}

std::string base32_encode(crypto::ByteView bytes) {
  static constexpr char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string out;
  out.reserve((bytes.size() * 8 + 4) / 5);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const std::uint8_t b : bytes) {
    // Old bits drop off the top of the buffer harmlessly, since at most four unread bits remain
    // between bytes.
    buffer = (buffer << 8) | b;
    bits += 8;
    while (bits >= 5) {
      out.push_back(k_alphabet[(buffer >> (bits - 5)) & 0x1F]);
      bits -= 5;
    }
  }
  // Leftover bits are filled with zeros on the right and no "=" padding follows: the byte 0xFF
  // gives 31 and 28, or "74".
  if (bits > 0) {
    out.push_back(k_alphabet[(buffer << (5 - bits)) & 0x1F]);
  }
  return out;
}

std::string otpauth_uri(std::string_view issuer, std::string_view account_name,
                        crypto::ByteView secret) {
  // The joining colon is encoded too, so the label holds "%3A".
  const std::string label = urlencode(std::string(issuer) + ":" + std::string(account_name));
  return fmt::format("otpauth://totp/{}?secret={}&issuer={}&algorithm=SHA1&digits={}&period={}",
                     label, base32_encode(secret), urlencode(issuer), k_digits, k_period_seconds);
}

}  // namespace gatekit::totp
