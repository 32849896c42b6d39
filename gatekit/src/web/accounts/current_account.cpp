/*
 * Resolves the request's session cookie to the account it names, or to nothing. The cookie value
 * is opened with the signer, the account id inside it is looked up on the database pool, and the
 * row must then be active and carry the same session epoch as the cookie. A failure at any of
 * these steps, a database error included, gives an empty result, so callers handle a single
 * signed-out case.
 */
#include <gatekit/web/accounts/current_account.hpp>

#include <common/error.hpp>
#include <common/log.hpp>
#include <gatekit/web/oauth_as/cookies.hpp>

namespace gatekit::web::accounts {

namespace asio = boost::asio;
namespace log = common::log;

namespace {

constexpr std::string_view k_target = "gatekit::web::accounts";

}  // namespace

asio::awaitable<std::optional<db::Account>> current_account(std::shared_ptr<const AppState> state,
                                                            const RequestMessage& headers) {
  const auto value = oauth_as::cookie_value(headers, session::k_cookie_name);
  if (!value) {
    co_return std::nullopt;
  }
  session::BrowserSession browser;
  try {
    browser = session::BrowserSession::open(state->signer, *value);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  if (!browser.account_id) {
    co_return std::nullopt;
  }
  const std::int64_t id = *browser.account_id;
  std::optional<db::Account> account;
  std::string failure;
  try {
    account = co_await db::async_call(state->pool, db::get_account_by_id, id);
  } catch (const std::exception& e) {
    failure = common::error_line(e);
  }
  if (!failure.empty()) {
    log::error(k_target, "loading session account", {{"error", std::string_view(failure)}});
    co_return std::nullopt;
  }
  if (!account) {
    log::warn(k_target, "session rejected: unknown account", {{"account_id", id}});
    co_return std::nullopt;
  }
  if (!account->is_active()) {
    log::warn(k_target, "session rejected: account is not active",
              {{"account_id", id}, {"status", std::string_view(account->status)}});
    co_return std::nullopt;
  }
  // The epoch ties a cookie to one generation of sessions: a cookie sealed with epoch 3 stops
  // working once the row says 4.
  if (account->session_epoch != browser.session_epoch) {
    log::warn(k_target, "session rejected: superseded by a newer session epoch (forced logout)",
              {{"account_id", id}});
    co_return std::nullopt;
  }
  co_return account;
}

}  // namespace gatekit::web::accounts
