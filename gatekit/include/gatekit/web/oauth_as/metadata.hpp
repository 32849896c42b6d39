#pragma once
// The two discovery documents: the protected resource names this service as its authorization
// server, and the authorization server lists its endpoints. Built afresh from the configuration
// on every request.

#include <memory>

#include <boost/asio/awaitable.hpp>

#include <gatekit/web/app_state.hpp>
#include <gatekit/web/http.hpp>

namespace gatekit::web::oauth_as {

// GET /.well-known/oauth-protected-resource.
boost::asio::awaitable<Response> protected_resource_metadata(std::shared_ptr<const AppState> state,
                                                             const Request& request);
// GET /.well-known/oauth-authorization-server. Advertises only what /token accepts.
boost::asio::awaitable<Response> authorization_server_metadata(
    std::shared_ptr<const AppState> state, const Request& request);

}  // namespace gatekit::web::oauth_as
