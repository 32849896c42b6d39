#pragma once
// The bearer check in front of the MCP endpoint: only a live OAuth access token gets through,
// and the request goes on carrying the caller's identity.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include <gatekit/web/app_state.hpp>
#include <gatekit/web/config.hpp>
#include <gatekit/web/http.hpp>

namespace gatekit::web::auth_mw {

// Who sent an admitted request, copied from its access-token row. The token itself is not kept.
struct Principal {
  std::int64_t account_id = 0;
  std::string client_id;
  std::optional<std::string> scope;

  friend bool operator==(const Principal&, const Principal&) = default;
};

// The token of the first Authorization header: visible ASCII and tab only, the scheme exactly
// "Bearer " or "bearer ", the rest trimmed and not empty. Nothing otherwise.
std::optional<std::string> bearer_token(const RequestMessage& headers);

// 401 "Unauthorized" with the challenge that points to the protected-resource metadata. The
// reason is logged at DEBUG, never sent.
Response unauthorized(const HttpConfig& config, std::string_view reason);

// The check itself: a token that names a valid access-token row attaches its Principal and
// passes the request to `next` unchanged; no token or no such row gets unauthorized(); a
// failed lookup 500 with an empty body. Reads neither the account nor the client.
boost::asio::awaitable<Response> check_bearer(std::shared_ptr<const AppState> state,
                                              Request request, const Handler& next);

// check_bearer bound to the state, as a layer (Router::route_layer).
Middleware require_bearer(std::shared_ptr<const AppState> state);

}  // namespace gatekit::web::auth_mw
