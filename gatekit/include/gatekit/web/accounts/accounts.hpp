#pragma once
// The account pages: sign-up, sign-in (password, then the second factor once enrolled) and
// sign-out, TOTP enrolment and verification with recovery codes, the account page with its
// password change, deletion and recovery-code regeneration. Every form POST passes the
// anti-forgery check (anti_forgery.hpp) after its body is read; every password and code check
// goes through the attempt limiter (attempts.hpp), and passwords are hashed on the state's
// hashing pool.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include <gatekit/db/accounts.hpp>
#include <gatekit/web/app_state.hpp>
#include <gatekit/web/extract.hpp>
#include <gatekit/web/http.hpp>
#include <gatekit/web/session.hpp>

namespace gatekit::web::accounts {

inline constexpr std::size_t k_min_password_length = 12;
// How long a browser that passed its password may take over the second factor.
inline constexpr std::int64_t k_pending_lifetime_seconds = 600;

struct SignupForm {
  std::string email;
  std::string password;
  std::string password_confirm;
  static constexpr auto fields() {
    return std::tuple{field("email", &SignupForm::email), field("password", &SignupForm::password),
                      field("password_confirm", &SignupForm::password_confirm)};
  }
};

struct LoginForm {
  std::string email;
  std::string password;
  static constexpr auto fields() {
    return std::tuple{field("email", &LoginForm::email), field("password", &LoginForm::password)};
  }
};

struct CodeForm {
  std::string code;
  // Posted back by the enrolment page of a re-enrolment: the new secret, sealed.
  std::optional<std::string> reenrol_token;
  static constexpr auto fields() {
    return std::tuple{field("code", &CodeForm::code),
                      field("reenrol_token", &CodeForm::reenrol_token)};
  }
};

struct ChangePasswordForm {
  std::string current_password;
  std::string new_password;
  std::string new_password_confirm;
  static constexpr auto fields() {
    return std::tuple{field("current_password", &ChangePasswordForm::current_password),
                      field("new_password", &ChangePasswordForm::new_password),
                      field("new_password_confirm", &ChangePasswordForm::new_password_confirm)};
  }
};

struct DeleteAccountForm {
  std::string password;
  static constexpr auto fields() {
    return std::tuple{field("password", &DeleteAccountForm::password)};
  }
};

using Awaitable = boost::asio::awaitable<Response>;
using State = std::shared_ptr<const AppState>;

// Pages and session steps shared by the handlers.
Response login_page(http::status status, std::string_view error, std::string_view csrf_token);
Response signup_page(http::status status, std::string_view error, std::string_view csrf_token);
// Trimmed and lower-cased by the caller.
bool is_plausible_email(std::string_view email);
// The session's pending account while its second-factor step has not expired.
std::optional<std::int64_t> pending_account_id(const AppState& state,
                                               const RequestMessage& headers);
// The session's return_to when it is a safe local path.
std::optional<std::string> pending_return_to(const AppState& state, const RequestMessage& headers);
Response seal_and_redirect(const AppState& state, const session::BrowserSession& session,
                           std::string_view target);
Response resume_signed_in(const AppState& state, std::int64_t account_id,
                          std::int64_t session_epoch, std::optional<std::string> return_to);
// Seals the session into the response's Set-Cookie, replacing any already there.
Response reseal(const AppState& state, const session::BrowserSession& session, Response response);
// An ERROR event with the context and the error, then the 500 error page.
Response internal_error(std::string_view context, const std::exception& error);

// The account page; a failed lookup answers the 500 page. `csrf_token` is that of the session
// the browser will hold after this answer.
Awaitable render_account(State state, db::Account account, std::string notice, std::string error,
                         http::status status, std::string csrf_token);

// Second-factor helpers.
Response totp_enrol_page(const AppState& state, const db::Account& account, crypto::ByteView secret,
                         std::string_view error, http::status status, std::string_view csrf_token,
                         std::optional<std::string> reenrol_token = std::nullopt);
// The account's TOTP secret in the clear, or nothing when none is stored or it does not open.
std::optional<crypto::SecretBytes> decrypt_totp_secret(const AppState& state,
                                                       const db::Account& account);
// Ten codes of 6 random bytes each, base64url without padding (8 characters).
std::vector<std::string> generate_recovery_codes();

// GET and POST handlers, in the order of the route table.
Awaitable signup_form(State state, const Request& request);
Awaitable signup(State state, const Request& request, Form<SignupForm> form);
Awaitable login_form(State state, const Request& request);
Awaitable login(State state, const Request& request, Form<LoginForm> form);
Awaitable logout(State state, const Request& request);
Awaitable account_page(State state, const Request& request);
Awaitable change_password(State state, const Request& request, Form<ChangePasswordForm> form);
Awaitable delete_account(State state, const Request& request, Form<DeleteAccountForm> form);
Awaitable regenerate_recovery_codes(State state, const Request& request);
Awaitable totp_enrol_form(State state, const Request& request);
Awaitable totp_enrol(State state, const Request& request, Form<CodeForm> form);
Awaitable totp_reenrol(State state, const Request& request);
Awaitable totp_verify_form(State state, const Request& request);
Awaitable totp_verify(State state, const Request& request, Form<CodeForm> form);

}  // namespace gatekit::web::accounts
