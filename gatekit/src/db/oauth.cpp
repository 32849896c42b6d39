/*
 * Stores OAuth clients, authorization codes, access tokens and refresh tokens, keyed by client id
 * or by hash. Single-statement operations borrow a connection through on_connection, while
 * rotation and client-wide revocation hold a lease and a transaction across several statements.
 * Codes and refresh tokens are claimed by a conditional UPDATE whose row count tells the winner,
 * so no separate read decides who may use them. Each rotation stores the old hash in the new row,
 * and the descendant revocation follows those links. Times are Unix seconds, and a row is still
 * live in the very second it expires.
 */
#include <gatekit/db/oauth.hpp>

#include <common/error.hpp>
#include <common/log.hpp>
#include <gatekit/db/values.hpp>

#include "operation.hpp"

namespace gatekit::db {

namespace {

namespace log = common::log;
using detail::on_connection;
constexpr std::string_view k_target = detail::k_log_target;

// Columns are fetched by name, so SELECT * works whatever their order, but renaming a column
// breaks this reader. Columns that may be NULL are read as optionals.
OAuthClient read_client(const Row& r) {
  OAuthClient c;
  c.client_id = r.get<std::string>("client_id");
  c.client_secret_hash = r.get<std::optional<std::string>>("client_secret_hash");
  c.redirect_uris = r.get<std::string>("redirect_uris");
  c.client_name = r.get<std::optional<std::string>>("client_name");
  c.created_at = r.get<std::int64_t>("created_at");
  c.metadata = r.get<std::optional<std::string>>("metadata");
  return c;
}

// Carries the used flag and the expiry along without judging them; a row read here may be spent or
// out of date.
AuthorizationCode read_code(const Row& r) {
  AuthorizationCode c;
  c.code_hash = r.get<std::string>("code_hash");
  c.client_id = r.get<std::string>("client_id");
  c.account_id = r.get<std::int64_t>("account_id");
  c.redirect_uri = r.get<std::string>("redirect_uri");
  c.code_challenge = r.get<std::optional<std::string>>("code_challenge");
  c.scope = r.get<std::optional<std::string>>("scope");
  c.expires_at = r.get<std::int64_t>("expires_at");
  c.used = r.get<bool>("used");
  return c;
}

// Fed by a join with accounts that selects t.* alone, which keeps the account's columns out of the
// row.
AccessToken read_access_token(const Row& r) {
  AccessToken t;
  t.token_hash = r.get<std::string>("token_hash");
  t.client_id = r.get<std::string>("client_id");
  t.account_id = r.get<std::int64_t>("account_id");
  t.scope = r.get<std::optional<std::string>>("scope");
  t.expires_at = r.get<std::int64_t>("expires_at");
  t.revoked = r.get<bool>("revoked");
  return t;
}

// An empty rotated_from means the token was not issued in exchange for an earlier one.
RefreshToken read_refresh_token(const Row& r) {
  RefreshToken t;
  t.token_hash = r.get<std::string>("token_hash");
  t.client_id = r.get<std::string>("client_id");
  t.account_id = r.get<std::int64_t>("account_id");
  t.expires_at = r.get<std::int64_t>("expires_at");
  t.rotated_from = r.get<std::optional<std::string>>("rotated_from");
  t.revoked = r.get<bool>("revoked");
  return t;
}

}  // namespace

void insert_oauth_client(const Pool& pool, std::string_view client_id,
                         const std::optional<std::string>& client_secret_hash,
                         std::string_view redirect_uris_json,
                         const std::optional<std::string>& client_name,
                         const std::optional<std::string>& metadata) {
  // The client id is the primary key, so registering it twice fails with an exception and the log
  // line below is not reached.
  on_connection(pool, "inserting oauth client", [&](Connection& c) {
    c.execute(
        "INSERT INTO oauth_clients (client_id, client_secret_hash, redirect_uris, client_name, "
        "created_at, metadata) VALUES (?, ?, ?, ?, ?, ?)",
        client_id, client_secret_hash, redirect_uris_json, client_name, now_unix(), metadata);
  });
  log::info(k_target, "db: registered oauth client", {{"client_id", client_id}});
}

// An unknown id gives an empty optional, while a database failure throws; callers can tell the two
// apart.
std::optional<OAuthClient> get_oauth_client(const Pool& pool, std::string_view client_id) {
  auto client = on_connection(pool, "fetching oauth client", [&](Connection& c) {
    return c.query_optional("SELECT * FROM oauth_clients WHERE client_id = ?", read_client,
                            client_id);
  });
  log::debug(k_target, "db: get oauth client",
             {{"client_id", client_id}, {"found", log::Value(client.has_value())}});
  return client;
}

void insert_authorization_code(const Pool& pool, std::string_view code_hash,
                               std::string_view client_id, std::int64_t account_id,
                               std::string_view redirect_uri,
                               const std::optional<std::string>& code_challenge,
                               const std::optional<std::string>& scope, std::int64_t expires_at) {
  // The code starts unused. With foreign keys enforced, the client and the account must already
  // exist or the insert fails.
  on_connection(pool, "inserting authorization code", [&](Connection& c) {
    c.execute(
        "INSERT INTO authorization_codes (code_hash, client_id, account_id, redirect_uri, "
        "code_challenge, scope, expires_at, used) VALUES (?, ?, ?, ?, ?, ?, ?, 0)",
        code_hash, client_id, account_id, redirect_uri, code_challenge, scope, expires_at);
  });
  log::info(k_target, "db: issued authorization code",
            {{"client_id", client_id}, {"account_id", account_id}});
}

// Finds the code even when it is used or expired. A result is therefore no permission to redeem
// it; that decision belongs to consume_authorization_code.
std::optional<AuthorizationCode> get_authorization_code(const Pool& pool,
                                                        std::string_view code_hash) {
  auto code = on_connection(pool, "fetching authorization code", [&](Connection& c) {
    return c.query_optional("SELECT * FROM authorization_codes WHERE code_hash = ?", read_code,
                            code_hash);
  });
  log::debug(k_target, "db: get authorization code", {{"found", log::Value(code.has_value())}});
  return code;
}

bool consume_authorization_code(const Pool& pool, std::string_view code_hash, std::int64_t now) {
  // Test and mark are one statement, so of two requests with the same code just one changes the
  // row and gets 1; the other gets 0 and returns false. With expires_at 1000, a now of 1000
  // succeeds and 1001 fails. False does not say whether the code was unknown, used or expired.
  bool consumed = on_connection(pool, "consuming authorization code", [&](Connection& c) {
    return c.execute(
               "UPDATE authorization_codes SET used = 1 "
               "WHERE code_hash = ? AND used = 0 AND expires_at >= ?",
               code_hash, now) == 1;
  });
  log::info(k_target, "db: consume authorization code", {{"consumed", log::Value(consumed)}});
  return consumed;
}

// Works on the caller's connection instead of the pool, so it can take part in a transaction the
// caller has open. Unused codes are deleted, expired ones included; used ones keep their rows.
// Returns the number deleted.
std::uint64_t revoke_open_authorization_codes(Connection& connection, std::int64_t account_id) {
  return common::with_context("revoking open authorization codes", [&] {
    return connection.execute("DELETE FROM authorization_codes WHERE account_id = ? AND used = 0",
                              account_id);
  });
}

void insert_access_token(const Pool& pool, std::string_view token_hash, std::string_view client_id,
                         std::int64_t account_id, const std::optional<std::string>& scope,
                         std::int64_t expires_at) {
  // The token starts unrevoked, and expires_at is an absolute time, not a duration. A hash already
  // stored violates the primary key and throws.
  on_connection(pool, "inserting access token", [&](Connection& c) {
    c.execute(
        "INSERT INTO access_tokens (token_hash, client_id, account_id, scope, expires_at, "
        "revoked) VALUES (?, ?, ?, ?, ?, 0)",
        token_hash, client_id, account_id, scope, expires_at);
  });
  log::info(k_target, "db: issued access token",
            {{"client_id", client_id}, {"account_id", account_id}});
}

std::optional<AccessToken> get_valid_access_token(const Pool& pool, std::string_view token_hash,
                                                  std::int64_t now) {
  // The join checks the account at every lookup, so a token stops working as soon as its account
  // is no longer active, even if its own row was not touched. Unknown, revoked and expired tokens
  // give the same empty result.
  auto token = on_connection(pool, "fetching valid access token", [&](Connection& c) {
    return c.query_optional(
        "SELECT t.* FROM access_tokens t JOIN accounts a ON a.id = t.account_id "
        "WHERE t.token_hash = ? AND t.revoked = 0 AND t.expires_at >= ? AND a.status = 'active'",
        read_access_token, token_hash, now);
  });
  log::debug(k_target, "db: validate access token", {{"valid", log::Value(token.has_value())}});
  return token;
}

void insert_refresh_token(const Pool& pool, std::string_view token_hash, std::string_view client_id,
                          std::int64_t account_id, std::int64_t expires_at,
                          const std::optional<std::string>& rotated_from) {
  // Pass an empty rotated_from for the first token of a chain. Replacements made by
  // rotate_refresh_token are inserted there, within its transaction, and not through this
  // function.
  on_connection(pool, "inserting refresh token", [&](Connection& c) {
    c.execute(
        "INSERT INTO refresh_tokens (token_hash, client_id, account_id, expires_at, "
        "rotated_from, revoked) VALUES (?, ?, ?, ?, ?, 0)",
        token_hash, client_id, account_id, expires_at, rotated_from);
  });
  log::info(k_target, "db: issued refresh token",
            {{"client_id", client_id}, {"account_id", account_id}});
}

std::optional<RefreshToken> get_valid_refresh_token(const Pool& pool, std::string_view token_hash,
                                                    std::int64_t now) {
  // Reads without claiming: the token may be revoked or rotated before the caller acts on the
  // answer, so rotate_refresh_token repeats these conditions in its own UPDATE.
  auto token = on_connection(pool, "fetching valid refresh token", [&](Connection& c) {
    return c.query_optional(
        "SELECT t.* FROM refresh_tokens t JOIN accounts a ON a.id = t.account_id "
        "WHERE t.token_hash = ? AND t.revoked = 0 AND t.expires_at >= ? AND a.status = 'active'",
        read_refresh_token, token_hash, now);
  });
  log::debug(k_target, "db: validate refresh token", {{"valid", log::Value(token.has_value())}});
  return token;
}

void revoke_refresh_token(const Pool& pool, std::string_view token_hash) {
  // Repeating the call, or passing an unknown hash, is no error: the row count is ignored. Tokens
  // descended from this one stay as they are.
  on_connection(pool, "revoking refresh token", [&](Connection& c) {
    c.execute("UPDATE refresh_tokens SET revoked = 1 WHERE token_hash = ?", token_hash);
  });
  log::info(k_target, "db: revoked refresh token");
}

bool rotate_refresh_token(const Pool& pool, std::string_view presented_hash, std::int64_t now,
                          const NewTokenPair& pair) {
  // Exchanges a live refresh token for a new access and refresh pair, all in one transaction: the
  // old token is not given up without its replacements being stored. The transaction is declared
  // after the lease and so is destroyed first, before the connection goes back to the pool.
  auto lease = common::with_context("starting refresh rotation", [&] { return pool.acquire(); });
  std::optional<Transaction> tx;
  common::with_context("starting refresh rotation", [&] { tx.emplace(*lease); });
  // This UPDATE is both check and claim. Beyond being unrevoked and unexpired, the token must
  // belong to the client and account named in the pair, and the account must be active. Two
  // simultaneous rotations of one token cannot both see a count of 1.
  const bool claimed = common::with_context("revoking rotated refresh token", [&] {
    return lease->execute(
               "UPDATE refresh_tokens SET revoked = 1 WHERE token_hash = ? AND revoked = 0 "
               "AND expires_at >= ? AND client_id = ? AND account_id = ? AND EXISTS "
               "(SELECT 1 FROM accounts WHERE id = refresh_tokens.account_id "
               "AND status = 'active')",
               presented_hash, now, pair.client_id, pair.account_id) == 1;
  });
  // The UPDATE matched no row, so there is nothing to keep and no commit is needed. False covers
  // an unknown hash and a mismatched client or account as well as a lost race.
  if (!claimed) {
    log::info(k_target, "db: refresh rotation lost (token no longer live)");
    return false;
  }
  common::with_context("inserting access token", [&] {
    lease->execute(
        "INSERT INTO access_tokens (token_hash, client_id, account_id, scope, expires_at, "
        "revoked) VALUES (?, ?, ?, ?, ?, 0)",
        pair.access_hash, pair.client_id, pair.account_id, pair.scope, pair.access_expires_at);
  });
  // Storing the presented hash as rotated_from is what links the chain; without it
  // revoke_refresh_token_descendants would not find this token.
  common::with_context("inserting refresh token", [&] {
    lease->execute(
        "INSERT INTO refresh_tokens (token_hash, client_id, account_id, expires_at, "
        "rotated_from, revoked) VALUES (?, ?, ?, ?, ?, 0)",
        pair.refresh_hash, pair.client_id, pair.account_id, pair.refresh_expires_at,
        presented_hash);
  });
  // The new hashes become visible to other connections only here, so success is logged and
  // reported afterwards.
  common::with_context("committing refresh rotation", [&] { tx->commit(); });
  log::info(k_target, "db: rotated refresh token",
            {{"client_id", std::string_view(pair.client_id)}, {"account_id", pair.account_id}});
  return true;
}

std::uint64_t revoke_refresh_token_descendants(const Pool& pool, std::string_view token_hash) {
  // Starts from the given hash and repeatedly adds tokens rotated from one already found. If A
  // became B and B became C, with A and B already revoked, calling this for A still reaches C and
  // returns 1. The revoked test is on the UPDATE, not on the walk, which must pass through revoked
  // links. UNION drops repeated hashes, so even a loop would end. The given token is revoked too
  // if still live; access tokens are not touched.
  const std::uint64_t revoked =
      on_connection(pool, "revoking refresh token descendants", [&](Connection& c) {
        return c.execute(
            "WITH RECURSIVE family(hash) AS (SELECT ? UNION "
            "SELECT r.token_hash FROM refresh_tokens r JOIN family f ON r.rotated_from = f.hash) "
            "UPDATE refresh_tokens SET revoked = 1 "
            "WHERE revoked = 0 AND token_hash IN (SELECT hash FROM family)",
            token_hash);
      });
  log::info(k_target, "db: revoked refresh token descendants", {{"revoked", revoked}});
  return revoked;
}

std::uint64_t revoke_client_tokens(const Pool& pool, std::string_view client_id,
                                   std::int64_t account_id) {
  // Both kinds of token are revoked in one transaction, so other connections do not see the access
  // tokens revoked while the refresh tokens still work. Authorization codes are left alone.
  auto lease = common::with_context("starting client revocation", [&] { return pool.acquire(); });
  std::optional<Transaction> tx;
  common::with_context("starting client revocation", [&] { tx.emplace(*lease); });
  std::uint64_t revoked = common::with_context("revoking client access tokens", [&] {
    return lease->execute(
        "UPDATE access_tokens SET revoked = 1 "
        "WHERE client_id = ? AND account_id = ? AND revoked = 0",
        client_id, account_id);
  });
  // Rows revoked earlier are not counted: two live access tokens and one live refresh token give
  // 3, and a second call gives 0.
  revoked += common::with_context("revoking client refresh tokens", [&] {
    return lease->execute(
        "UPDATE refresh_tokens SET revoked = 1 "
        "WHERE client_id = ? AND account_id = ? AND revoked = 0",
        client_id, account_id);
  });
  common::with_context("committing client revocation", [&] { tx->commit(); });
  log::info(k_target, "db: revoked client tokens",
            {{"client_id", client_id}, {"account_id", account_id}, {"revoked", revoked}});
  return revoked;
}

}  // namespace gatekit::db
