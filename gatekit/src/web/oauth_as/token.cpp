/*
 * Exchanges an authorization code or a refresh token for a new access and refresh token pair. Each
 * grant finds its row by the SHA-256 of the presented secret, checks that it belongs to the
 * client, and then spends it through a database call whose result decides whether tokens are
 * issued. A secret that can't be spent may be a second copy, so tokens already derived from it can
 * be revoked. Only hashes reach the database; the tokens themselves appear just once, in the
 * response.
 */
#include <gatekit/web/oauth_as/token.hpp>

#include <nlohmann/json.hpp>

#include <common/log.hpp>
#include <gatekit/crypto.hpp>
#include <gatekit/db/accounts.hpp>
#include <gatekit/db/oauth.hpp>
#include <gatekit/db/values.hpp>
#include <gatekit/web/oauth_as/answers.hpp>

#include "oauth_internal.hpp"

namespace gatekit::web::oauth_as {

namespace asio = boost::asio;
namespace log = common::log;

namespace {

constexpr std::string_view k_code_dead = "authorization code is expired or already used";
constexpr std::string_view k_refresh_dead = "refresh token is invalid, expired, or revoked";
constexpr std::string_view k_account_inactive = "the account is not active";

Response invalid_grant(std::string_view description) {
  return oauth_json_error(http::status::bad_request, "invalid_grant", description);
}

Response invalid_request(std::string_view description) {
  return oauth_json_error(http::status::bad_request, "invalid_request", description);
}

void log_pair(std::int64_t account_id, std::string_view client_id, bool rotated) {
  log::info(
      k_target, "issued access + refresh token pair",
      {{"account_id", account_id}, {"client_id", client_id}, {"rotated", log::Value(rotated)}});
}

asio::awaitable<Response> code_grant(std::shared_ptr<const AppState> state,
                                     const TokenRequest& form) {
  if (!form.code || !form.client_id || !form.code_verifier || !form.redirect_uri) {
    co_return invalid_request("code, client_id, code_verifier, and redirect_uri are required");
  }
  const std::string hash = crypto::sha256_hex(*form.code);
  const std::int64_t now = db::now_unix();
  std::optional<Response> failed;

  std::optional<db::AuthorizationCode> code;
  try {
    code = co_await db::async_call(state->pool, db::get_authorization_code, std::string_view(hash));
  } catch (const std::exception& e) {
    failed = internal_error("loading authorization code", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  if (!code) {
    co_return invalid_grant("authorization code not found");
  }
  // The checks from here to the account test only read. A wrong client, callback or verifier
  // therefore doesn't spend the code, and its rightful client can still redeem it.
  if (code->client_id != *form.client_id) {
    co_return invalid_grant("authorization code was issued to a different client");
  }
  if (code->redirect_uri != *form.redirect_uri) {
    co_return invalid_grant("redirect_uri does not match the authorization request");
  }
  // A code stored without a challenge can't be redeemed at all, so PKCE can't be skipped.
  if (!code->code_challenge ||
      !crypto::verify_pkce_s256(*form.code_verifier, *code->code_challenge)) {
    co_return invalid_grant("PKCE verification failed");
  }

  std::optional<db::Account> account;
  try {
    // Looked up again because the account may have been deactivated between consent and
    // redemption.
    account = co_await db::async_call(state->pool, db::get_account_by_id, code->account_id);
  } catch (const std::exception& e) {
    failed = internal_error("loading account", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  if (!account || !account->is_active()) {
    co_return invalid_grant(k_account_inactive);
  }

  // The result of this call, not the row read earlier, decides which of two parallel requests gets
  // the tokens. It has to stay after the checks and before issue_token_pair.
  bool consumed = false;
  try {
    consumed = co_await db::async_call(state->pool, db::consume_authorization_code,
                                       std::string_view(hash), now);
  } catch (const std::exception& e) {
    failed = internal_error("consuming authorization code", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  // The row was read before the attempt to consume it, so used can still be false when a parallel
  // request won; the expiry test covers that case. An unused code with expires_at 100 presented at
  // 101 is merely late and revokes nothing.
  if (!consumed) {
    // Still within its lifetime yet not consumable: redeemed already, so whoever holds the
    // tokens from the first redemption may not be the client.
    if (code->used || code->expires_at >= now) {
      std::uint64_t revoked = 0;
      try {
        // Goes by client and account, not by this code, so tokens the same client got for the
        // account through another code are in reach as well.
        revoked = co_await db::async_call(state->pool, db::revoke_client_tokens,
                                          std::string_view(code->client_id), code->account_id);
      } catch (const std::exception& e) {
        failed = internal_error("revoking tokens of a replayed authorization code", e);
      }
      if (failed) {
        co_return std::move(*failed);
      }
      log::warn(k_target, "authorization code presented again; revoked the tokens of its grant",
                {{"account_id", code->account_id},
                 {"client_id", std::string_view(code->client_id)},
                 {"revoked", revoked}});
    }
    co_return invalid_grant(k_code_dead);
  }
  // The scope comes from the stored code, so the token request can't widen what was consented to.
  // The code is spent by now, and a failure while storing the tokens means the client must start
  // over.
  co_return co_await issue_token_pair(state, *form.client_id, code->account_id, code->scope);
}

asio::awaitable<Response> refresh_grant(std::shared_ptr<const AppState> state,
                                        const TokenRequest& form) {
  if (!form.refresh_token || !form.client_id) {
    co_return invalid_request("refresh_token and client_id are required");
  }
  const std::string hash = crypto::sha256_hex(*form.refresh_token);
  const std::int64_t now = db::now_unix();
  std::optional<Response> failed;

  std::optional<db::RefreshToken> presented;
  try {
    presented = co_await db::async_call(state->pool, db::get_valid_refresh_token,
                                        std::string_view(hash), now);
  } catch (const std::exception& e) {
    failed = internal_error("loading refresh token", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }

  bool rotated = false;
  db::NewTokenPair pair;
  std::string access_token;
  std::string refresh_token;
  // An invalid token doesn't return at once but goes on to the revocation below, since it may be
  // an old copy whose successors still work.
  if (presented) {
    // Returns before the rotation, so a request from the wrong client neither spends the token nor
    // revokes anything.
    if (presented->client_id != *form.client_id) {
      co_return invalid_grant("refresh token was issued to a different client");
    }
    access_token = crypto::generate_token();
    refresh_token = crypto::generate_token();
    // The pair holds hashes only. Client and account come from the stored row, and both lifetimes
    // count from the same now that was used for the lookup.
    pair = db::NewTokenPair{crypto::sha256_hex(access_token),
                            crypto::sha256_hex(refresh_token),
                            presented->client_id,
                            presented->account_id,
                            std::nullopt,
                            now + k_access_token_lifetime,
                            now + k_refresh_token_lifetime};
    try {
      // The old hash and the new pair go in a single call. If it returns false, another request
      // was first, and the tokens generated above are dropped without being sent.
      rotated = co_await db::async_call(state->pool, db::rotate_refresh_token,
                                        std::string_view(hash), now, pair);
    } catch (const std::exception& e) {
      failed = internal_error("revoking rotated refresh token", e);
    }
    if (failed) {
      co_return std::move(*failed);
    }
  }
  if (!rotated) {
    // Rotated away already (or a concurrent refresh just did): a second copy of the token is
    // in use, so its successors go too.
    std::uint64_t revoked = 0;
    try {
      revoked = co_await db::async_call(state->pool, db::revoke_refresh_token_descendants,
                                        std::string_view(hash));
    } catch (const std::exception& e) {
      failed = internal_error("revoking successors of a replayed refresh token", e);
    }
    if (failed) {
      co_return std::move(*failed);
    }
    // A made-up token has no successors to revoke, so it isn't logged as a replay.
    if (revoked > 0) {
      log::warn(k_target, "rotated refresh token presented again; revoked its successors",
                {{"revoked", revoked}});
    }
    // Unknown, expired and replayed tokens share one message, so the caller can't tell which it
    // was.
    co_return invalid_grant(k_refresh_dead);
  }
  log_pair(pair.account_id, pair.client_id, true);
  // No scope is passed on, so the answer names the default of token_success.
  co_return token_success(access_token, refresh_token, std::nullopt);
}

}  // namespace

Response token_success(std::string_view access_token, std::string_view refresh_token,
                       const std::optional<std::string>& scope) {
  nlohmann::ordered_json body;
  body["access_token"] = access_token;
  body["token_type"] = "Bearer";
  // The same constant sets the stored expiry, so the client's idea of the lifetime agrees with the
  // database.
  body["expires_in"] = k_access_token_lifetime;
  body["refresh_token"] = refresh_token;
  body["scope"] = scope.value_or("offline_access");
  return json_response(http::status::ok, body);
}

// Stores a new pair and returns it. The two inserts are separate calls, and the tokens are sent
// only after both have succeeded. The strings are taken by value, so the coroutine owns them while
// the views passed to the database are in use.
asio::awaitable<Response> issue_token_pair(std::shared_ptr<const AppState> state,
                                           std::string client_id, std::int64_t account_id,
                                           std::optional<std::string> scope) {
  const std::int64_t now = db::now_unix();
  const std::string access_token = crypto::generate_token();
  const std::string refresh_token = crypto::generate_token();
  const std::string access_hash = crypto::sha256_hex(access_token);
  const std::string refresh_hash = crypto::sha256_hex(refresh_token);
  std::optional<Response> failed;
  try {
    co_await db::async_call(state->pool, db::insert_access_token, std::string_view(access_hash),
                            std::string_view(client_id), account_id, scope,
                            now + k_access_token_lifetime);
  } catch (const std::exception& e) {
    failed = internal_error("storing access token", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  try {
    co_await db::async_call(state->pool, db::insert_refresh_token, std::string_view(refresh_hash),
                            std::string_view(client_id), account_id, now + k_refresh_token_lifetime,
                            std::optional<std::string>());
  } catch (const std::exception& e) {
    failed = internal_error("storing refresh token", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  log_pair(account_id, client_id, false);
  co_return token_success(access_token, refresh_token, scope);
}

asio::awaitable<Response> token(std::shared_ptr<const AppState> state, const Request& /*request*/,
                                Form<TokenRequest> form) {
  const TokenRequest& request = form.value;
  if (!request.grant_type) {
    co_return invalid_request("missing grant_type");
  }
  if (*request.grant_type == "authorization_code") {
    // The grant coroutines take the form by reference. It lives in this coroutine's frame, and
    // awaiting them here keeps it alive until they finish.
    co_return co_await code_grant(std::move(state), request);
  }
  if (*request.grant_type == "refresh_token") {
    co_return co_await refresh_grant(std::move(state), request);
  }
  co_return oauth_json_error(http::status::bad_request, "unsupported_grant_type",
                             "unsupported grant_type: " + *request.grant_type);
}

}  // namespace gatekit::web::oauth_as
