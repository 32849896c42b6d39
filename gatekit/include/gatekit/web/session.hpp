#pragma once
// The browser session: a small JSON record in the cookie "gatekit_session", signed with
// HMAC-SHA256 under the session key and not encrypted. The server keeps no session table; an
// account's session_epoch is what revokes its sessions (accounts/current_account.hpp).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gatekit/crypto.hpp>

namespace gatekit::web::session {

inline constexpr std::string_view k_cookie_name = "gatekit_session";

// HMAC-SHA256 (RFC 2104).
inline std::array<std::uint8_t, 32> hmac_sha256(crypto::ByteView key, crypto::ByteView data) {
  return crypto::hmac_sha256(key, data);
}

// The session key from its text form, by the rule of crypto::decode_master_key. Throws
// "GATEKIT_SESSION_KEY is not valid base64" over the decoder's reason, or "session key must
// decode to 32 bytes, got N".
crypto::SecretBytes decode_session_key(std::string_view text);

// Signs and checks cookie values: base64url(payload) "." base64url(HMAC of the payload bytes),
// both without padding. Read-only after construction; its key is wiped when dropped.
class SessionSigner {
 public:
  // Throws common::Error unless the key is 32 bytes.
  explicit SessionSigner(crypto::ByteView key);

  std::string sign(crypto::ByteView payload) const;
  // The payload of a value this signer made. Throws common::Error:
  // "malformed session token: missing signature", "session token payload is not valid
  // base64url", "session token signature is not valid base64url" or "session token signature
  // mismatch".
  crypto::Bytes verify(std::string_view value) const;

  // base64url(HMAC-SHA256(key, purpose NUL data)): a value only this service can make, for
  // tying a form or a page to one browser session. The purpose keeps each use apart from the
  // others and from cookie signatures (whose payloads are JSON objects).
  std::string tag(std::string_view purpose, std::string_view data) const;

 private:
  crypto::SecretBytes m_key;
};

struct BrowserSession {
  // Local path (with query) to continue to after signing in.
  std::optional<std::string> return_to;
  // The signed-in account.
  std::optional<std::int64_t> account_id;
  // The account's session_epoch when it signed in; 0 without a signed-in account.
  std::int64_t session_epoch = 0;
  // The account that passed its password and still owes its second factor.
  std::optional<std::int64_t> pending_account_id;
  // Unix seconds after which the pending second-factor step is no longer offered.
  std::optional<std::int64_t> pending_expires_at;

  friend bool operator==(const BrowserSession&, const BrowserSession&) = default;

  // The compact JSON form (keys in field order, absent fields left out, session_epoch always
  // written), signed. Throws common::Error in the context "serializing browser session".
  std::string seal(const SessionSigner& signer) const;
  // Throws the errors of verify() unchanged, or a JSON error in the context "deserializing
  // browser session".
  static BrowserSession open(const SessionSigner& signer, std::string_view value);
};

// The Set-Cookie texts: the cookie with a value, and the one that clears it.
std::string set_cookie_header(std::string_view value);
std::string clear_cookie_header();

}  // namespace gatekit::web::session
