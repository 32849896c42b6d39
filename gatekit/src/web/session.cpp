/*
 * Keeps a browser's session in the cookie value itself: `seal` writes the fields as JSON and signs
 * them, and `open` checks the signature and then parses. A sealed value is the payload, a dot and
 * an HMAC, both parts in base64url. The payload is signed but not encrypted, so whoever holds the
 * cookie can read it. A value that fails a check ends in an exception, not in an empty session.
 */
#include <gatekit/web/session.hpp>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <common/error.hpp>
#include <gatekit/web/extract.hpp>

#include "crypto_internal.hpp"

namespace gatekit::web::session {

crypto::SecretBytes decode_session_key(std::string_view text) {
  return crypto::detail::decode_key(text, "GATEKIT_SESSION_KEY", "session key");
}

SessionSigner::SessionSigner(crypto::ByteView key) {
  if (key.size() != crypto::k_key_bytes) {
    common::fail("session key must be {} bytes, got {}", crypto::k_key_bytes, key.size());
  }
  m_key = crypto::SecretBytes(key);
}

std::string SessionSigner::sign(crypto::ByteView payload) const {
  const auto mac = hmac_sha256(m_key.view(), payload);
  return crypto::base64url_encode(payload) + "." + crypto::base64url_encode(mac);
}

crypto::Bytes SessionSigner::verify(std::string_view value) const {
  // The base64url alphabet has no dot, so the first one is the separator; a second dot would fall
  // into the signature part.
  const auto dot = value.find('.');
  if (dot == std::string_view::npos) {
    throw common::Error("malformed session token: missing signature");
  }
  crypto::Bytes payload;
  try {
    payload = crypto::base64url_decode(value.substr(0, dot));
  } catch (const common::Error&) {
    throw common::Error("session token payload is not valid base64url");
  }
  crypto::Bytes signature;
  try {
    signature = crypto::base64url_decode(value.substr(dot + 1));
  } catch (const common::Error&) {
    throw common::Error("session token signature is not valid base64url");
  }
  // The MAC covers the decoded bytes, as in `sign`, not their base64url text. A plain `==` may
  // stop at the first difference and show by its timing how much matched, hence the separate
  // compare function.
  const auto expected = hmac_sha256(m_key.view(), payload);
  if (!crypto::constant_time_equal(signature, expected)) {
    throw common::Error("session token signature mismatch");
  }
  return payload;
}

std::string SessionSigner::tag(std::string_view purpose, std::string_view data) const {
  std::string input;
  input.reserve(purpose.size() + 1 + data.size());
  input.append(purpose);
  // The zero byte marks where the purpose ends: "ab" with "c" and "a" with "bc" would otherwise
  // give the same input and tag. This holds for purposes that contain no zero byte.
  input.push_back('\0');
  input.append(data);
  return crypto::base64url_encode(hmac_sha256(m_key.view(), crypto::as_bytes(input)));
}

namespace {

std::optional<std::int64_t> read_id(const nlohmann::json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) {
    return std::nullopt;
  }
  if (!found->is_number_integer()) {
    common::fail("`{}` must be an integer", key);
  }
  // An unsigned JSON number counts as an integer too, and 9223372036854775808 would turn negative
  // when converted to the signed type.
  if (found->is_number_unsigned() && found->get<std::uint64_t>() > INT64_MAX) {
    common::fail("`{}` is out of range", key);
  }
  return found->get<std::int64_t>();
}

}  // namespace

std::string BrowserSession::seal(const SessionSigner& signer) const {
  const std::string payload = common::with_context("serializing browser session", [&] {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    if (return_to) {
      object["return_to"] = *return_to;
    }
    if (account_id) {
      object["account_id"] = *account_id;
    }
    // Written in every case, unlike the optional fields, which are left out when unset.
    object["session_epoch"] = session_epoch;
    if (pending_account_id) {
      object["pending_account_id"] = *pending_account_id;
    }
    if (pending_expires_at) {
      object["pending_expires_at"] = *pending_expires_at;
    }
    try {
      // `dump` throws when `return_to` is not valid UTF-8.
      return object.dump();
    } catch (const nlohmann::json::exception& e) {
      throw common::Error(e.what());
    }
  });
  return signer.sign(crypto::as_bytes(payload));
}

BrowserSession BrowserSession::open(const SessionSigner& signer, std::string_view value) {
  // Verified before parsing, so the JSON parser only sees payloads signed with this key.
  const crypto::Bytes payload = signer.verify(value);
  return common::with_context("deserializing browser session", [&] {
    const std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
    web::detail::ParsedJson parsed;
    try {
      parsed = web::detail::parse_json(text);
    } catch (const nlohmann::json::exception& e) {
      throw common::Error(e.what());
    }
    if (!parsed.value.is_object()) {
      common::fail("expected a JSON object");
    }
    if (parsed.repeated_key) {
      common::fail("duplicate field `{}`", *parsed.repeated_key);
    }
    const auto& object = parsed.value;
    BrowserSession session;
    if (const auto found = object.find("return_to"); found != object.end() && !found->is_null()) {
      if (!found->is_string()) {
        common::fail("`return_to` must be a string");
      }
      session.return_to = found->get<std::string>();
    }
    session.account_id = read_id(object, "account_id");
    // A missing epoch keeps the member's default, but an explicit null is refused here, while for
    // the ids null means absent.
    if (const auto found = object.find("session_epoch"); found != object.end()) {
      if (!found->is_number_integer()) {
        common::fail("`session_epoch` must be an integer");
      }
      session.session_epoch = read_id(object, "session_epoch").value_or(0);
    }
    session.pending_account_id = read_id(object, "pending_account_id");
    session.pending_expires_at = read_id(object, "pending_expires_at");
    return session;
  });
}

std::string set_cookie_header(std::string_view value) {
  // Without Max-Age or Expires, the cookie lasts only for the browser session.
  return fmt::format("{}={}; Path=/; HttpOnly; Secure; SameSite=Lax", k_cookie_name, value);
}

// A browser drops the cookie only when name and path match those it was set with, so both must
// stay in step with `set_cookie_header`.
std::string clear_cookie_header() {
  return fmt::format(
      "{}=; Path=/; HttpOnly; Secure; SameSite=Lax; Max-Age=0; Expires=Thu, 01 Jan 1970 00:00:00 "
      "GMT",
      k_cookie_name);
}

}  // namespace gatekit::web::session
