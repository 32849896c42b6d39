#pragma once
// Which account, if any, a browser is signed in as.

#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include <gatekit/db/accounts.hpp>
#include <gatekit/web/app_state.hpp>
#include <gatekit/web/http.hpp>

namespace gatekit::web::accounts {

// The account of the request's session cookie, while that account is active and its
// session_epoch still equals the session's. Never fails and never touches the response: every
// defect of the cookie, and a storage failure (logged at ERROR "loading session account"),
// means nobody is signed in. A known account refused is logged at WARN (target
// "gatekit::web::accounts"); a cookie that does not open is not logged.
boost::asio::awaitable<std::optional<db::Account>> current_account(
    std::shared_ptr<const AppState> state, const RequestMessage& headers);

}  // namespace gatekit::web::accounts
