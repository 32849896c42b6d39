/*
 * Holds the schema every database starts from and hands it out as a list of migrations, which
 * open_with extends with the caller's own before migrate runs them. Recovery codes, authorization
 * codes and tokens refer to their account, and codes and tokens also to their client, with
 * cascading deletes: removing an account or client removes these rows too, provided foreign keys
 * are enforced on the connection. The rotated_from column has no such reference; it just holds the
 * hash of the token that was replaced.
 */
#include <gatekit/db/migrate.hpp>

namespace gatekit::db {

namespace {

// Shipped: never edit this text, its checksum is recorded in every database. Change the schema
// with a new migration.
constexpr std::string_view k_initial =
    R"sql(-- Local accounts with their second factor and recovery codes, OAuth clients, codes and
-- tokens, and free-form settings. Codes and tokens are kept only as SHA-256 hex; secrets that
-- are read back are sealed blobs; timestamps are Unix seconds; flags are 0 or 1.

CREATE TABLE accounts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    email TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    totp_secret_enc BLOB,
    totp_enrolled_at INTEGER,
    totp_last_step INTEGER,
    status TEXT NOT NULL DEFAULT 'active',
    is_admin INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    session_epoch INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE account_recovery_codes (
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    code_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    used_at INTEGER,
    PRIMARY KEY (account_id, code_hash)
);

CREATE TABLE oauth_clients (
    client_id TEXT NOT NULL PRIMARY KEY,
    client_secret_hash TEXT,
    redirect_uris TEXT NOT NULL,
    client_name TEXT,
    created_at INTEGER NOT NULL,
    metadata TEXT
);

CREATE TABLE authorization_codes (
    code_hash TEXT NOT NULL PRIMARY KEY,
    client_id TEXT NOT NULL REFERENCES oauth_clients(client_id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    redirect_uri TEXT NOT NULL,
    code_challenge TEXT,
    scope TEXT,
    expires_at INTEGER NOT NULL,
    used INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE access_tokens (
    token_hash TEXT NOT NULL PRIMARY KEY,
    client_id TEXT NOT NULL REFERENCES oauth_clients(client_id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    scope TEXT,
    expires_at INTEGER NOT NULL,
    revoked INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE refresh_tokens (
    token_hash TEXT NOT NULL PRIMARY KEY,
    client_id TEXT NOT NULL REFERENCES oauth_clients(client_id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    expires_at INTEGER NOT NULL,
    rotated_from TEXT,
    revoked INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE settings (
    key TEXT NOT NULL PRIMARY KEY,
    value TEXT NOT NULL
);

-- The sweep deletes by expiry; bans and forced logouts revoke by account.
CREATE INDEX idx_authorization_codes_expires_at ON authorization_codes(expires_at);
CREATE INDEX idx_access_tokens_expires_at ON access_tokens(expires_at);
CREATE INDEX idx_access_tokens_account_id ON access_tokens(account_id);
CREATE INDEX idx_refresh_tokens_expires_at ON refresh_tokens(expires_at);
CREATE INDEX idx_refresh_tokens_account_id ON refresh_tokens(account_id);
)sql";

}  // namespace

// A further migration is another entry with an unused version; migrate sorts by version, so its
// place in the list does not decide when it runs. Versions are shared with the extra migrations
// given to open_with: an extra one numbered 1 with different text would be rejected as a
// modification of this one. The checksum covers the whole text, SQL comments and spacing included.
std::vector<Migration> generic_migrations() {
  std::vector<Migration> list;
  list.push_back(Migration::simple(1, "initial", std::string(k_initial)));
  return list;
}

}  // namespace gatekit::db
