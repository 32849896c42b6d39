#pragma once
// Time-based one-time passwords (RFC 6238 over the HOTP value of RFC 4226): six digits,
// HMAC-SHA1, 30-second steps from the Unix epoch. Pure functions: the caller passes the time
// and keeps the last accepted step.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gatekit/crypto.hpp>

namespace gatekit::totp {

inline constexpr int k_digits = 6;
inline constexpr std::int64_t k_period_seconds = 30;

// The code of one time step, six digits with leading zeros kept.
std::string code_at_step(crypto::ByteView secret, std::int64_t step);

// The step a typed code belongs to, within one step either side of `now`'s, or nothing. The
// text is trimmed and must then be six ASCII digits. Steps not above `last_step` are never
// matched, so a code once accepted (or one older than it) cannot be used again. Every candidate
// is compared without stopping early; of several matches the latest step wins.
std::optional<std::int64_t> verify_code(crypto::ByteView secret, std::string_view code,
                                        std::int64_t now, std::optional<std::int64_t> last_step);

// "otpauth://totp/<issuer:account>?secret=<base32>&issuer=<issuer>&algorithm=SHA1&digits=6&
// period=30", the label and issuer percent-encoded.
std::string otpauth_uri(std::string_view issuer, std::string_view account_name,
                        crypto::ByteView secret);

// Keeps A-Z, a-z, 0-9 and "-._~"; every other byte becomes "%XX" (upper-case hex).
std::string urlencode(std::string_view text);

// RFC 4648 base32, upper case, without "=" padding.
std::string base32_encode(crypto::ByteView bytes);

}  // namespace gatekit::totp
