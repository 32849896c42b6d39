#pragma once
// Storage of the OAuth authorization server: clients, authorization codes, access and refresh
// tokens. Codes and tokens arrive already hashed (crypto::sha256_hex); no operation sees or
// logs a plain one, and no event carries a hash. Each operation is one statement, otherwise
// as in accounts.hpp. Every expiry test includes the boundary second.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <gatekit/db/connection.hpp>
#include <gatekit/db/pool.hpp>

namespace gatekit::db {

struct OAuthClient {
  std::string client_id;
  std::optional<std::string> client_secret_hash;
  std::string redirect_uris;  // JSON array of strings
  std::optional<std::string> client_name;
  std::int64_t created_at = 0;
  std::optional<std::string> metadata;
};

struct AuthorizationCode {
  std::string code_hash;
  std::string client_id;
  std::int64_t account_id = 0;
  std::string redirect_uri;
  std::optional<std::string> code_challenge;
  std::optional<std::string> scope;
  std::int64_t expires_at = 0;
  bool used = false;
};

struct AccessToken {
  std::string token_hash;
  std::string client_id;
  std::int64_t account_id = 0;
  std::optional<std::string> scope;
  std::int64_t expires_at = 0;
  bool revoked = false;
};

struct RefreshToken {
  std::string token_hash;
  std::string client_id;
  std::int64_t account_id = 0;
  std::int64_t expires_at = 0;
  std::optional<std::string> rotated_from;
  bool revoked = false;
};

// created_at is now. An existing client id fails on the primary key.
void insert_oauth_client(const Pool& pool, std::string_view client_id,
                         const std::optional<std::string>& client_secret_hash,
                         std::string_view redirect_uris_json,
                         const std::optional<std::string>& client_name,
                         const std::optional<std::string>& metadata);
std::optional<OAuthClient> get_oauth_client(const Pool& pool, std::string_view client_id);

// Unused. An unknown client or account fails on the foreign keys.
void insert_authorization_code(const Pool& pool, std::string_view code_hash,
                               std::string_view client_id, std::int64_t account_id,
                               std::string_view redirect_uri,
                               const std::optional<std::string>& code_challenge,
                               const std::optional<std::string>& scope, std::int64_t expires_at);
// The row whatever its use and expiry; the caller tests them.
std::optional<AuthorizationCode> get_authorization_code(const Pool& pool,
                                                        std::string_view code_hash);
// The single-use claim: marks an unused code whose expiry is now or later as used; true when
// exactly this call changed it.
bool consume_authorization_code(const Pool& pool, std::string_view code_hash, std::int64_t now);
// A step of the caller's transaction (a ban, a forced sign-out): deletes every unused code of
// the account, so none issued before can still be exchanged. Returns how many went.
std::uint64_t revoke_open_authorization_codes(Connection& connection, std::int64_t account_id);

void insert_access_token(const Pool& pool, std::string_view token_hash, std::string_view client_id,
                         std::int64_t account_id, const std::optional<std::string>& scope,
                         std::int64_t expires_at);
// Nothing for an unknown, revoked or expired token alike, and for a token of an account that
// is not active.
std::optional<AccessToken> get_valid_access_token(const Pool& pool, std::string_view token_hash,
                                                  std::int64_t now);

// rotated_from: the stored form of the refresh token this one replaces, if any.
void insert_refresh_token(const Pool& pool, std::string_view token_hash, std::string_view client_id,
                          std::int64_t account_id, std::int64_t expires_at,
                          const std::optional<std::string>& rotated_from);
// Nothing for an unknown, revoked or expired token, and for one of an account that is not
// active.
std::optional<RefreshToken> get_valid_refresh_token(const Pool& pool, std::string_view token_hash,
                                                    std::int64_t now);
// Succeeds whether or not a row changed.
void revoke_refresh_token(const Pool& pool, std::string_view token_hash);

// The rows of a token pair about to be issued (hashes only).
struct NewTokenPair {
  std::string access_hash;
  std::string refresh_hash;
  std::string client_id;
  std::int64_t account_id = 0;
  std::optional<std::string> scope;  // of the access token; the refresh row has none
  std::int64_t access_expires_at = 0;
  std::int64_t refresh_expires_at = 0;
};

// One transaction: revokes the presented refresh token, but only while it is still live (not
// revoked, not expired, issued to pair.client_id, its account active), and stores the new pair
// in its place, the new refresh row naming it in rotated_from. Of two rotations of one token
// at most one succeeds; false (nothing written) for the other.
bool rotate_refresh_token(const Pool& pool, std::string_view presented_hash, std::int64_t now,
                          const NewTokenPair& pair);
// A presented token that was rotated away already means a copy of it is in other hands:
// revokes every live refresh token descended from it (the one that replaced it, its own
// successor, ...). Returns how many were revoked; 0 for an unknown or never-rotated token.
std::uint64_t revoke_refresh_token_descendants(const Pool& pool, std::string_view token_hash);
// One transaction: revokes every live access and refresh token of this client for this account
// (the grant a replayed authorization code came from). Returns how many were revoked.
std::uint64_t revoke_client_tokens(const Pool& pool, std::string_view client_id,
                                   std::int64_t account_id);

}  // namespace gatekit::db
