#pragma once
// The administration area: the dashboard listing every account and the free settings, the
// settings form, and the five account actions (ban, unban, forced logout, reset of the second
// factor, deletion). Every route answers 403 unless an administrator is signed in; every POST
// reads its form, then passes the anti-forgery check, then the administrator check.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include <boost/asio/awaitable.hpp>

#include <gatekit/db/accounts.hpp>
#include <gatekit/web/app_state.hpp>
#include <gatekit/web/extract.hpp>
#include <gatekit/web/http.hpp>

namespace gatekit::web::admin {

struct SettingForm {
  std::string key;
  std::optional<std::string> value;
  static constexpr auto fields() {
    return std::tuple{field("key", &SettingForm::key), field("value", &SettingForm::value)};
  }
};

struct AccountIdForm {
  std::int64_t account_id = 0;
  static constexpr auto fields() {
    return std::tuple{field("account_id", &AccountIdForm::account_id)};
  }
};

using Awaitable = boost::asio::awaitable<Response>;
using State = std::shared_ptr<const AppState>;

// The signed-in administrator, or the 403 page to answer instead.
boost::asio::awaitable<std::variant<db::Account, Response>> require_admin(
    State state, const RequestMessage& headers);
// Nothing when the target is another account; the 400 page when it is the administrator's own.
std::optional<Response> reject_self_action(const db::Account& admin, std::int64_t account_id,
                                           std::string_view verb);
// The UTC date of Unix seconds, "YYYY-MM-DD"; 1970-01-01 outside the years -9999 to 9999.
std::string format_date(std::int64_t unix_seconds);
// An ERROR event with the message and the error's outermost phrase, then the 500 page.
Response internal_error(std::string_view message, const std::exception& error);

Awaitable dashboard(State state, const Request& request);
Awaitable settings_set(State state, const Request& request, Form<SettingForm> form);
Awaitable account_ban(State state, const Request& request, Form<AccountIdForm> form);
Awaitable account_unban(State state, const Request& request, Form<AccountIdForm> form);
Awaitable account_force_logout(State state, const Request& request, Form<AccountIdForm> form);
Awaitable account_reset_totp(State state, const Request& request, Form<AccountIdForm> form);
Awaitable account_delete(State state, const Request& request, Form<AccountIdForm> form);

}  // namespace gatekit::web::admin
