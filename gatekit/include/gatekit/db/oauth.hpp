#pragma once
// Storage of the OAuth authorization server: clients, authorization codes, access and refresh
// tokens. Codes and tokens arrive already hashed (crypto::sha256_hex); no operation sees or
// logs a plain one, and no event carries a hash. Each operation is one statement, otherwise
// as in accounts.hpp. Every expiry test includes the boundary second.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

void insert_access_token(const Pool& pool, std::string_view token_hash, std::string_view client_id,
                         std::int64_t account_id, const std::optional<std::string>& scope,
                         std::int64_t expires_at);
// Nothing for an unknown, revoked or expired token alike.
std::optional<AccessToken> get_valid_access_token(const Pool& pool, std::string_view token_hash,
                                                  std::int64_t now);

// rotated_from: the stored form of the refresh token this one replaces, if any.
void insert_refresh_token(const Pool& pool, std::string_view token_hash, std::string_view client_id,
                          std::int64_t account_id, std::int64_t expires_at,
                          const std::optional<std::string>& rotated_from);
std::optional<RefreshToken> get_valid_refresh_token(const Pool& pool, std::string_view token_hash,
                                                    std::int64_t now);
// Succeeds whether or not a row changed.
void revoke_refresh_token(const Pool& pool, std::string_view token_hash);

}  // namespace gatekit::db
