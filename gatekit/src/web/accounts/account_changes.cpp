// The forms of the account page: password change, account deletion and recovery-code
// regeneration.

#include <common/log.hpp>
#include <common/secret_string.hpp>
#include <gatekit/crypto.hpp>
#include <gatekit/web/accounts/accounts.hpp>
#include <gatekit/web/accounts/current_account.hpp>
#include <gatekit/web/anti_forgery.hpp>
#include <gatekit/web/oauth_as/cookies.hpp>
#include <gatekit/web/templates/account_pages.hpp>

#include "internal.hpp"

namespace gatekit::web::accounts {

namespace asio = boost::asio;
namespace log = common::log;
using detail::k_target;

namespace {

// Shown both for a wrong password and when the attempt limit refuses the try, so the page does not
// tell the two apart; the log does.
constexpr std::string_view k_wrong_current = "Your current password is incorrect.";
constexpr std::string_view k_wrong_for_delete =
    "Enter your current password to delete your account.";

}  // namespace

// Checks run from the forgery token to the session, the attempt limit and the current password,
// and only then look at the new password. request is held by reference across suspensions, so the
// caller must keep it alive until the coroutine ends.
asio::awaitable<Response> change_password(State state, const Request& request,
                                          Form<ChangePasswordForm> form) {
  if (auto refused = anti_forgery::refuse(*state, request)) {
    co_return std::move(*refused);
  }
  auto account = co_await current_account(state, request.message);
  if (!account) {
    co_return oauth_as::redirect_with_cookie("/login", std::nullopt);
  }
  const std::string csrf = anti_forgery::token_for(*state, request.message);
  // form is a by-value parameter kept in the coroutine frame, so this reference stays valid across
  // each co_await.
  const ChangePasswordForm& f = form.value;
  const std::int64_t id = account->id;

  // Claimed before the slow check starts, so requests running in parallel each need a claim of
  // their own and cannot all slip in ahead of the first failure. A wrong password returns without
  // releasing it.
  const auto claim = state->attempts->claim(detail::attempt_keys(request, id));
  if (!claim) {
    log::warn(k_target, "password change refused: too many failed attempts", {{"account_id", id}});
    co_return co_await render_account(state, std::move(*account), "", std::string(k_wrong_current),
                                      http::status::bad_request, csrf);
  }
  const bool verified = co_await state->hashing->verify(common::SecretString(f.current_password),
                                                        account->password_hash);
  if (!verified) {
    log::info(k_target, "password change refused: wrong current password", {{"account_id", id}});
    co_return co_await render_account(state, std::move(*account), "", std::string(k_wrong_current),
                                      http::status::bad_request, csrf);
  }
  // The current password was right, so the claim is given back before the new one is examined; a
  // short or mismatched new password does not count as a failed attempt.
  state->attempts->release(*claim);
  // The minimum is in characters, not bytes: a letter stored as two UTF-8 bytes counts once.
  if (detail::character_count(f.new_password) < k_min_password_length) {
    co_return co_await render_account(state, std::move(*account), "",
                                      "Your new password must be at least " +
                                          std::to_string(k_min_password_length) + " characters.",
                                      http::status::bad_request, csrf);
  }
  if (f.new_password != f.new_password_confirm) {
    co_return co_await render_account(state, std::move(*account), "",
                                      "The two new passwords do not match.",
                                      http::status::bad_request, csrf);
  }

  std::string hash;
  // Filled by whichever try block throws. It is tested after each one, so no later step runs with
  // an empty hash, epoch or sealed cookie.
  std::optional<Response> failed;
  try {
    hash = co_await state->hashing->hash(common::SecretString(f.new_password));
  } catch (const std::exception& e) {
    failed = internal_error("hashing new password", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  std::optional<std::int64_t> epoch;
  try {
    // Returns the account's new session epoch, or nothing when there was no account left to
    // update. hash lives in the coroutine frame, so the view of it holds while the call is
    // awaited.
    epoch = co_await db::async_call(state->pool, db::change_password, id, std::string_view(hash));
  } catch (const std::exception& e) {
    failed = internal_error("updating password", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  if (!epoch) {
    // Deleted meanwhile.
    co_return oauth_as::redirect_clearing_cookie("/login");
  }
  log::info(k_target, "password changed", {{"account_id", id}});

  // Every other browser is signed out by the new epoch; this one carries it on.
  session::BrowserSession browser;
  // A fresh session holding only the account and its epoch; nothing else from the old cookie is
  // carried over.
  browser.account_id = id;
  browser.session_epoch = *epoch;
  std::string sealed;
  try {
    sealed = browser.seal(state->signer);
  } catch (const std::exception& e) {
    failed = internal_error("sealing session", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  // Keeps the copy handed to the page in step with the epoch just stored.
  account->session_epoch = *epoch;
  // The token is made from the new sealed cookie and not from the request, because the forms on
  // this page will be sent back with the new cookie.
  Response page =
      co_await render_account(state, std::move(*account), "Your password has been changed.", "",
                              http::status::ok, anti_forgery::token(*state, sealed));
  // render_account turns its own failures into an error page, and that page goes out without the
  // new cookie.
  if (page.status() != http::status::ok) {
    co_return page;
  }
  page.message.set(http::field::set_cookie, session::set_cookie_header(sealed));
  co_return page;
}

// Follows the same order as change_password up to the password check, then deletes the account and
// clears the cookie. Each refusal returns before the database is touched for the deletion.
asio::awaitable<Response> delete_account(State state, const Request& request,
                                         Form<DeleteAccountForm> form) {
  if (auto refused = anti_forgery::refuse(*state, request)) {
    co_return std::move(*refused);
  }
  auto account = co_await current_account(state, request.message);
  if (!account) {
    co_return oauth_as::redirect_with_cookie("/login", std::nullopt);
  }
  const std::string csrf = anti_forgery::token_for(*state, request.message);
  const std::int64_t id = account->id;

  // Uses the same keys as the password change, so wrong guesses in either form draw on the same
  // limit.
  const auto claim = state->attempts->claim(detail::attempt_keys(request, id));
  if (!claim) {
    log::warn(k_target, "account deletion refused: too many failed attempts", {{"account_id", id}});
    co_return co_await render_account(state, std::move(*account), "",
                                      std::string(k_wrong_for_delete), http::status::bad_request,
                                      csrf);
  }
  const bool verified = co_await state->hashing->verify(common::SecretString(form.value.password),
                                                        account->password_hash);
  if (!verified) {
    log::info(k_target, "account deletion refused: wrong password", {{"account_id", id}});
    co_return co_await render_account(state, std::move(*account), "",
                                      std::string(k_wrong_for_delete), http::status::bad_request,
                                      csrf);
  }
  // Released before the delete, so a database failure below does not count as a wrong password.
  state->attempts->release(*claim);
  std::optional<Response> failed;
  try {
    co_await db::async_call(state->pool, db::delete_account, id);
  } catch (const std::exception& e) {
    failed = internal_error("deleting account", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  log::info(k_target, "account deleted", {{"account_id", id}});
  co_return oauth_as::redirect_clearing_cookie("/login");
}

asio::awaitable<Response> regenerate_recovery_codes(State state, const Request& request) {
  if (auto refused = anti_forgery::refuse(*state, request)) {
    co_return std::move(*refused);
  }
  auto account = co_await current_account(state, request.message);
  if (!account) {
    co_return oauth_as::redirect_with_cookie("/login", std::nullopt);
  }
  // An account without an enrolled authenticator stops here, before codes are generated or stored
  // ones replaced.
  if (!account->totp_enrolled_at) {
    co_return co_await render_account(
        state, std::move(*account), "",
        "Turn on two-factor authentication first; recovery codes back up an authenticator.",
        http::status::bad_request, anti_forgery::token_for(*state, request.message));
  }
  const std::int64_t id = account->id;
  const auto codes = generate_recovery_codes();
  std::vector<std::string> hashes;
  // Only the SHA-256 hashes go to the database. The plain codes exist just in this coroutine and
  // on the page it returns, so they cannot be shown again later.
  for (const auto& code : codes) {
    hashes.push_back(crypto::sha256_hex(code));
  }
  std::optional<Response> failed;
  try {
    co_await db::async_call(state->pool, db::replace_recovery_codes, id, std::move(hashes));
  } catch (const std::exception& e) {
    failed = internal_error("regenerating recovery codes", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  log::info(k_target, "recovery codes regenerated", {{"account_id", id}});
  // Reached only once the new hashes are stored; a failed replacement returns above, so the user
  // is not handed codes that would not work.
  co_return templates::render(http::status::ok,
                              templates::RecoveryCodesTemplate{codes, "/account"}.page());
}

}  // namespace gatekit::web::accounts
