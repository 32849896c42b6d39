// Sign-up, the password step of sign-in, and sign-out.

#include <common/log.hpp>
#include <common/secret_string.hpp>
#include <common/text.hpp>
#include <gatekit/db/values.hpp>
#include <gatekit/web/accounts/accounts.hpp>
#include <gatekit/web/accounts/current_account.hpp>
#include <gatekit/web/anti_forgery.hpp>
#include <gatekit/web/oauth_as/cookies.hpp>

#include "internal.hpp"

namespace gatekit::web::accounts {

namespace asio = boost::asio;
namespace log = common::log;
using detail::k_target;

namespace {

// One text serves the attempt limit, an unknown email, a wrong password and an inactive account,
// so the page does not tell which it was.
constexpr std::string_view k_sign_in_refused = "Incorrect email or password.";

// Sign-up stores this form and sign-in looks it up, so both must use the same function or an
// account typed with capitals would not be found again.
std::string normalized_email(std::string_view typed) {
  return common::text::to_lower(common::text::trim(typed));
}

}  // namespace

asio::awaitable<Response> signup_form(State state, const Request& request) {
  co_return signup_page(http::status::ok, "", anti_forgery::token_for(*state, request.message));
}

// The form checks run before the password is hashed, so that input which fails them does not cost
// a hash. A successful sign-up leaves the browser signed in and leads straight to TOTP enrolment.
asio::awaitable<Response> signup(State state, const Request& request, Form<SignupForm> form) {
  if (auto refused = anti_forgery::refuse(*state, request)) {
    co_return std::move(*refused);
  }
  const std::string csrf = anti_forgery::token_for(*state, request.message);
  const SignupForm& f = form.value;
  const std::string email = normalized_email(f.email);
  if (!is_plausible_email(email)) {
    co_return signup_page(http::status::bad_request, "Enter a valid email address.", csrf);
  }
  // Eight accented letters may take sixteen bytes in UTF-8 but count as eight here.
  if (detail::character_count(f.password) < k_min_password_length) {
    co_return signup_page(
        http::status::bad_request,
        "Your password must be at least " + std::to_string(k_min_password_length) + " characters.",
        csrf);
  }
  if (f.password != f.password_confirm) {
    co_return signup_page(http::status::bad_request, "The two passwords do not match.", csrf);
  }
  // The typed email is already trimmed and in lower case, and the comparison is exact, so a
  // configured address matches only if it has that form too.
  const bool admin_email = state->config.admin_email && *state->config.admin_email == email;

  std::string hash;
  std::optional<Response> failed;
  try {
    hash = co_await state->hashing->hash(common::SecretString(f.password));
  } catch (const std::exception& e) {
    failed = internal_error("hashing password", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }

  // Stays empty when the call throws or returns no account. Both cases show the same conflict
  // page, and a thrown error leaves its cause in the log.
  std::optional<db::Account> created;
  try {
    if (admin_email) {
      created = co_await db::async_call(state->pool, db::create_bootstrap_account,
                                        std::string_view(email), std::string_view(hash));
    } else {
      created = co_await db::async_call(state->pool, db::create_account, std::string_view(email),
                                        std::string_view(hash), false);
    }
  } catch (const std::exception& e) {
    log::warn(k_target, "creating account failed",
              {{"error", std::string_view(detail::one_line(e))}});
  }
  if (!created) {
    co_return signup_page(
        http::status::conflict,
        "That email cannot be used. If you already have an account, sign in instead.", csrf);
  }
  log::info(k_target, "local account created",
            {{"account_id", created->id}, {"is_admin", log::Value(created->is_admin)}});
  if (admin_email && !created->is_admin) {
    log::warn(k_target,
              "administrator email signed up while an administrator exists; the account has no "
              "administrator rights",
              {{"account_id", created->id}});
  }

  session::BrowserSession browser;
  // Carried over into the new session because totp_enrol reads it at the end of enrolment to know
  // where to send the user.
  browser.return_to = pending_return_to(*state, request.message);
  browser.account_id = created->id;
  browser.session_epoch = created->session_epoch;
  co_return seal_and_redirect(*state, browser, "/totp/enrol");
}

// A visitor who is already signed in gets the account page in place of the form.
asio::awaitable<Response> login_form(State state, const Request& request) {
  auto account = co_await current_account(state, request.message);
  const std::string csrf = anti_forgery::token_for(*state, request.message);
  if (account) {
    co_return co_await render_account(state, std::move(*account), "", "", http::status::ok, csrf);
  }
  co_return login_page(http::status::ok, "", csrf);
}

asio::awaitable<Response> login(State state, const Request& request, Form<LoginForm> form) {
  if (auto refused = anti_forgery::refuse(*state, request)) {
    co_return std::move(*refused);
  }
  const std::string csrf = anti_forgery::token_for(*state, request.message);
  const auto return_to = pending_return_to(*state, request.message);
  const std::string email = normalized_email(form.value.email);

  std::optional<db::Account> account;
  std::optional<Response> failed;
  try {
    account =
        co_await db::async_call(state->pool, db::get_account_by_email, std::string_view(email));
  } catch (const std::exception& e) {
    failed = internal_error("loading account", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }

  // An unknown email still goes through the limiter, with keys built from the request alone, so
  // guessing at addresses is counted too.
  const std::optional<std::int64_t> account_id =
      account ? std::optional<std::int64_t>(account->id) : std::nullopt;
  // Claimed before any hashing, so a refused request costs no password check. A wrong password or
  // unknown email keeps the claim; a correct password gives it back.
  const auto claim = state->attempts->claim(detail::attempt_keys(request, account_id));
  if (!claim) {
    log::warn(k_target, "sign-in refused: too many failed attempts",
              account_id ? log::Fields{{"account_id", *account_id}} : log::Fields{});
    co_return login_page(http::status::unauthorized, k_sign_in_refused, csrf);
  }
  if (!account) {
    // There is no stored hash to compare with, but the password is still given to the hashing
    // service so that an unknown email is not answered noticeably sooner than a wrong password.
    co_await state->hashing->verify_nothing(common::SecretString(form.value.password));
    log::info(k_target, "sign-in refused: no such account");
    co_return login_page(http::status::unauthorized, k_sign_in_refused, csrf);
  }
  const bool verified = co_await state->hashing->verify(common::SecretString(form.value.password),
                                                        account->password_hash);
  if (!verified) {
    log::info(k_target, "sign-in refused: wrong password", {{"account_id", account->id}});
    co_return login_page(http::status::unauthorized, k_sign_in_refused, csrf);
  }
  // The attempt counts as successful once the password is right, so the claim is released even if
  // the account then turns out to be inactive.
  state->attempts->release(*claim);
  if (!account->is_active()) {
    log::warn(k_target, "sign-in refused: account is not active",
              {{"account_id", account->id}, {"status", std::string_view(account->status)}});
    co_return login_page(http::status::unauthorized, k_sign_in_refused, csrf);
  }
  if (account->totp_enrolled_at) {
    log::info(k_target, "password accepted; second factor required", {{"account_id", account->id}});
    session::BrowserSession browser;
    browser.return_to = return_to;
    // Only the pending id is set, not account_id, so current_account still treats this browser as
    // signed out. totp_verify picks up the pending id, and the expiry bounds how long the password
    // step remains good.
    browser.pending_account_id = account->id;
    browser.pending_expires_at = db::now_unix() + k_pending_lifetime_seconds;
    co_return seal_and_redirect(*state, browser, "/totp/verify");
  }
  log::info(k_target, "local account signed in", {{"account_id", account->id}});
  session::BrowserSession browser;
  browser.account_id = account->id;
  browser.session_epoch = account->session_epoch;
  // The return target is used up by this redirect and is left out of the new session.
  co_return seal_and_redirect(*state, browser, return_to ? *return_to : std::string("/account"));
}

// Ends the session in this browser by clearing its cookie. The account's session epoch is not
// changed, so sessions in other browsers carry on.
asio::awaitable<Response> logout(State state, const Request& request) {
  if (auto refused = anti_forgery::refuse(*state, request)) {
    co_return std::move(*refused);
  }
  log::info(k_target, "browser session ended");
  co_return oauth_as::redirect_clearing_cookie("/login");
}

}  // namespace gatekit::web::accounts
