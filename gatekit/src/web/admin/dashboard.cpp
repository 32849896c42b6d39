/*
 * Serves the administrator's dashboard and saves single settings. Both handlers go through
 * require_admin, which yields either the account or a finished refusal to send back. The dashboard
 * then loads upstream connections, account rows and settings one after the other, and an error in
 * any of them ends the request before a page is built. Saving checks the anti-forgery token before
 * the session and finally redirects to the dashboard.
 */
#include <gatekit/web/admin/admin.hpp>

#include <unordered_set>

#include <fmt/format.h>

#include <common/log.hpp>
#include <common/text.hpp>
#include <gatekit/web/accounts/current_account.hpp>
#include <gatekit/web/anti_forgery.hpp>
#include <gatekit/web/oauth_as/cookies.hpp>
#include <gatekit/web/templates.hpp>
#include <gatekit/web/templates/admin_page.hpp>

namespace gatekit::web::admin {

namespace asio = boost::asio;
namespace log = common::log;

namespace {

constexpr std::string_view k_target = "gatekit::web::admin";

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's civil_from_days).
struct CivilDate {
  // Year 0 exists in this count, and the years before it are negative.
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Counts in eras of 400 years, 146097 days each, with years that begin in March so that the leap
// day comes last. Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of the era, day 306
// of that year, which gives 1970-01-01.
CivilDate civil_from_days(std::int64_t z) {
  z += 719468;
  // Integer division rounds toward zero, so negative values are shifted first to round down. For z
  // = -1 this gives era -1 and day 146096 of that era; plain division would give era 0 and a
  // negative day.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year: y
  // is 1969 for day 0 and becomes 1970.
  return {m <= 2 ? y + 1 : y, m, d};
}

}  // namespace

// Formats the UTC date of a timestamp. Values outside the supported range give the epoch date and
// not an error, so one odd row cannot stop the dashboard from rendering.
std::string format_date(std::int64_t unix_seconds) {
  // Beyond this the day count is far outside any representable year anyway.
  constexpr std::int64_t k_limit = 400'000'000'000;
  if (unix_seconds > k_limit || unix_seconds < -k_limit) {
    return "1970-01-01";
  }
  std::int64_t days = unix_seconds / 86400;
  // Moves times before 1970 to the day they fall in: -1 second divides to day 0 with remainder -1,
  // and the step back gives day -1, 1969-12-31.
  if (unix_seconds % 86400 < 0) {
    --days;
  }
  const CivilDate date = civil_from_days(days);
  if (date.year < -9999 || date.year > 9999) {
    return "1970-01-01";
  }
  // The sign is written separately because a width of four would count it as one of the
  // characters: year -5 becomes -0005, not -005.
  if (date.year < 0) {
    return fmt::format("-{:04}-{:02}-{:02}", -date.year, date.month, date.day);
  }
  return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

// The exception text goes to the log only; the browser gets a general error page.
Response internal_error(std::string_view message, const std::exception& error) {
  log::error(k_target, message, {{"error", error.what()}});
  return templates::error_page(http::status::internal_server_error, "Internal Server Error");
}

// Callers must test for the Response alternative first and return it as it is. A missing session
// and a missing administrator right give the same page and differ only in the log.
asio::awaitable<std::variant<db::Account, Response>> require_admin(State state,
                                                                   const RequestMessage& headers) {
  auto account = co_await accounts::current_account(state, headers);
  if (!account) {
    log::warn(k_target, "admin access denied: no authenticated session");
    co_return templates::error_page(http::status::forbidden,
                                    "Forbidden: administrator access is required.");
  }
  if (!account->is_admin) {
    log::warn(k_target, "admin access denied: not an administrator", {{"account_id", account->id}});
    co_return templates::error_page(http::status::forbidden,
                                    "Forbidden: administrator access is required.");
  }
  co_return std::move(*account);
}

asio::awaitable<Response> dashboard(State state, const Request& request) {
  auto admin = co_await require_admin(state, request.message);
  if (auto* refused = std::get_if<Response>(&admin)) {
    co_return std::move(*refused);
  }
  const db::Account& me = std::get<db::Account>(admin);

  std::unordered_set<std::int64_t> connected;
  std::optional<Response> failed;
  try {
    // The raw pointer stays valid on the pool thread because this coroutine holds the shared state
    // until the awaited call is done.
    const AppState* s = state.get();
    connected = co_await state->pool.async_run(
        [s] { return s->upstream->connected_account_ids(s->pool); }, asio::use_awaitable);
  } catch (const std::exception& e) {
    failed = internal_error("checking upstream connections", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  std::vector<db::AdminAccountRow> rows;
  try {
    rows = co_await db::async_call(state->pool, db::list_admin_account_rows);
  } catch (const std::exception& e) {
    failed = internal_error("listing accounts", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  std::vector<db::Setting> settings;
  try {
    settings = co_await db::async_call(state->pool, db::list_settings);
  } catch (const std::exception& e) {
    failed = internal_error("listing settings", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }

  templates::AdminTemplate page;
  page.admin_email = me.email;
  for (const auto& row : rows) {
    // The values are matched to the row's fields by position, so their order matters. The last
    // three say whether the account is active, whether it has an upstream connection and whether
    // it is the viewer's own.
    page.accounts.push_back(templates::AccountRow{
        row.id, row.email, row.status, format_date(row.created_at), row.is_admin, row.totp_enrolled,
        row.status == "active", connected.contains(row.id), row.id == me.id});
  }
  page.settings = std::move(settings);
  page.csrf_token = anti_forgery::token_for(*state, request.message);
  co_return templates::render(http::status::ok, page.page());
}

asio::awaitable<Response> settings_set(State state, const Request& request,
                                       Form<SettingForm> form) {
  if (auto refused = anti_forgery::refuse(*state, request)) {
    co_return std::move(*refused);
  }
  auto admin = co_await require_admin(state, request.message);
  if (auto* refused = std::get_if<Response>(&admin)) {
    co_return std::move(*refused);
  }
  const std::string key(common::text::trim(form.value.key));
  if (key.empty()) {
    co_return templates::error_page(http::status::bad_request, "Setting key must not be empty");
  }
  // A missing value is saved as empty text. Unlike the key, the value is not trimmed.
  const std::string value = form.value.value.value_or("");
  std::optional<Response> failed;
  try {
    co_await db::async_call(state->pool, db::set_setting, std::string_view(key),
                            std::string_view(value));
  } catch (const std::exception& e) {
    failed = internal_error("saving setting", e);
  }
  if (failed) {
    co_return std::move(*failed);
  }
  co_return oauth_as::redirect_with_cookie("/admin", std::nullopt);
}

}  // namespace gatekit::web::admin
