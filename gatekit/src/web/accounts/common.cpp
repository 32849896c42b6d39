/*
 * Holds the helpers that the account handlers share: reading and sealing the browser session,
 * rendering pages, and turning exceptions into responses. Session reads go through open_session,
 * which treats a missing cookie and one that cannot be opened alike as no session. Session writes
 * seal first and set the cookie only if that worked. Failures are logged in detail through
 * internal_error, while the browser gets a general error page.
 */
#include <gatekit/web/accounts/accounts.hpp>

#include <gatekit/web/accounts/current_account.hpp>

#include <common/log.hpp>
#include <common/text.hpp>
#include <gatekit/db/values.hpp>
#include <gatekit/web/anti_forgery.hpp>
#include <gatekit/web/oauth_as/cookies.hpp>
#include <gatekit/web/templates.hpp>
#include <gatekit/web/templates/account_pages.hpp>

#include "internal.hpp"

namespace gatekit::web::accounts {

namespace asio = boost::asio;
namespace log = common::log;
using detail::k_target;

namespace detail {

// Joins the error chain in order, so an error "open failed" with the cause "disk full" reads "open
// failed: disk full".
std::string one_line(const std::exception& e) {
  std::string line;
  for (const auto& part : common::error_chain(e)) {
    if (!line.empty()) {
      line += ": ";
    }
    line += part;
  }
  return line;
}

// Steps through the text one decoded character at a time, so the loop relies on decode_at
// reporting a length of at least one.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    pos += common::text::decode_at(text, pos).length;
    ++count;
  }
  return count;
}

std::string session_value(const RequestMessage& headers) {
  return oauth_as::cookie_value(headers, session::k_cookie_name).value_or("");
}

// The address is always a key; the account joins it only when known, so tries before sign-in can
// still be limited by address.
std::vector<std::string> attempt_keys(const Request& request, std::optional<std::int64_t> account) {
  std::vector<std::string> keys{AttemptLimiter::address_key(request)};
  if (account) {
    keys.push_back(AttemptLimiter::account_key(*account));
  }
  return keys;
}

}  // namespace detail

namespace {

std::optional<session::BrowserSession> open_session(const AppState& state,
                                                    const RequestMessage& headers) {
  const auto value = oauth_as::cookie_value(headers, session::k_cookie_name);
  if (!value) {
    return std::nullopt;
  }
  try {
    return session::BrowserSession::open(state.signer, *value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

Response login_page(http::status status, std::string_view error, std::string_view csrf_token) {
  return templates::render(
      status, templates::LoginTemplate{std::string(error), std::string(csrf_token)}.page());
}

Response signup_page(http::status status, std::string_view error, std::string_view csrf_token) {
  return templates::render(
      status,
      templates::SignupTemplate{std::string(error), k_min_password_length, std::string(csrf_token)}
          .page());
}

bool is_plausible_email(std::string_view email) {
  const auto at = email.find('@');
  if (at == std::string_view::npos) {
    return false;
  }
  const std::string_view local = email.substr(0, at);
  const std::string_view domain = email.substr(at + 1);
  if (local.empty() || domain.empty() || domain.find('@') != std::string_view::npos ||
      domain.find('.') == std::string_view::npos || domain.front() == '.' || email.back() == '.') {
    return false;
  }
  for (std::size_t pos = 0; pos < email.size();) {
    const auto decoded = common::text::decode_at(email, pos);
    // A negative code point is skipped here, not tested as white space.
    if (decoded.code_point >= 0 && common::text::is_white_space(decoded.code_point)) {
      return false;
    }
    pos += decoded.length;
  }
  return true;
}

std::optional<std::int64_t> pending_account_id(const AppState& state,
                                               const RequestMessage& headers) {
  const auto browser = open_session(state, headers);
  if (!browser || !browser->pending_account_id) {
    return std::nullopt;
  }
  // A pending sign-in without an expiry counts as expired. The comparison is strict, so one
  // expiring in the current second is still accepted.
  if (!browser->pending_expires_at || *browser->pending_expires_at < db::now_unix()) {
    return std::nullopt;
  }
  return browser->pending_account_id;
}

std::optional<std::string> pending_return_to(const AppState& state, const RequestMessage& headers) {
  const auto browser = open_session(state, headers);
  // The path is checked again on reading, even though it comes from a sealed cookie, because the
  // browser will be redirected to it.
  if (!browser || !browser->return_to || !oauth_as::is_safe_local_path(*browser->return_to)) {
    return std::nullopt;
  }
  return browser->return_to;
}

Response seal_and_redirect(const AppState& state, const session::BrowserSession& session,
                           std::string_view target) {
  std::string sealed;
  try {
    sealed = session.seal(state.signer);
  } catch (const std::exception& e) {
    return internal_error("sealing session", e);
  }
  return oauth_as::redirect_with_cookie(target, sealed);
}

// Starts from an empty session, so pending sign-in fields do not survive into the signed-in
// cookie. return_to is used as given; pending_return_to does the path check. Without one the
// browser goes to "/account".
Response resume_signed_in(const AppState& state, std::int64_t account_id,
                          std::int64_t session_epoch, std::optional<std::string> return_to) {
  session::BrowserSession browser;
  browser.account_id = account_id;
  browser.session_epoch = session_epoch;
  return seal_and_redirect(state, browser, return_to ? *return_to : std::string("/account"));
}

// Takes the response by value and drops any Set-Cookie already on it, so only the new session
// cookie is sent. If sealing fails, the prepared response is discarded for an error page.
Response reseal(const AppState& state, const session::BrowserSession& session, Response response) {
  std::string sealed;
  try {
    sealed = session.seal(state.signer);
  } catch (const std::exception& e) {
    return internal_error("sealing session", e);
  }
  response.message.erase(http::field::set_cookie);
  response.message.set(http::field::set_cookie, session::set_cookie_header(sealed));
  return response;
}

// The whole cause chain goes to the log and the browser sees only the fixed title, so error
// details do not reach the page.
Response internal_error(std::string_view context, const std::exception& error) {
  log::error(k_target, context, {{"error", std::string_view(detail::one_line(error))}});
  return templates::error_page(http::status::internal_server_error, "Internal Server Error");
}

// Makes two lookups before building the page, and a failure in either returns a 500 page instead
// of the requested status. Callers that expect 200 can therefore tell from the status whether the
// page was built, as change_password does.
asio::awaitable<Response> render_account(State state, db::Account account, std::string notice,
                                         std::string error, http::status status,
                                         std::string csrf_token) {
  std::int64_t unused = 0;
  std::optional<Response> failed;
  try {
    unused = co_await db::async_call(state->pool, db::count_unused_recovery_codes, account.id);
  } catch (const std::exception& e) {
    failed = internal_error("counting recovery codes", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  bool connected = false;
  try {
    const AppState* s = state.get();
    const std::int64_t id = account.id;
    // The lambda holds a bare pointer; state, kept in this coroutine's frame, keeps the object
    // alive until the awaited call ends.
    connected = co_await detail::on_pool(
        *state, [s, id] { return s->upstream->is_connected(s->pool, id); });
  } catch (const std::exception& e) {
    failed = internal_error("checking upstream connection", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  templates::AccountTemplate page;
  page.email = account.email;
  page.settings_path = state->upstream->settings_path();
  page.notice = std::move(notice);
  page.error = std::move(error);
  page.unused_recovery_codes = unused;
  page.is_admin = account.is_admin;
  page.totp_enabled = account.totp_enrolled_at.has_value();
  page.connected = connected;
  page.csrf_token = std::move(csrf_token);
  co_return templates::render(status, page.page());
}

// A browser without a current account is sent to the login page; otherwise the page carries no
// notice or error, and its forms get a token taken from this request.
asio::awaitable<Response> account_page(State state, const Request& request) {
  auto account = co_await current_account(state, request.message);
  if (!account) {
    co_return oauth_as::redirect_with_cookie("/login", std::nullopt);
  }
  co_return co_await render_account(state, std::move(*account), "", "", http::status::ok,
                                    anti_forgery::token_for(*state, request.message));
}

}  // namespace gatekit::web::accounts
