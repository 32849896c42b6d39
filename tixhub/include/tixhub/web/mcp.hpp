#pragma once
// The MCP endpoint of the web service: the streamable-HTTP transport at /mcp, one TixhubServer
// per MCP session, each call on the calling account's own instance.

#include <memory>

#include <boost/asio/awaitable.hpp>

#include <gatekit/web/app_state.hpp>
#include <gatekit/web/http.hpp>
#include <gatekit/web/router.hpp>
#include <tixhub/mcp/http.hpp>

namespace tixhub::web {

// The transport's settings for this service: the loopback names and the public base URL's
// authority as Host values, the public base URL as the one Origin.
mcp::HttpOptions mcp_options(const gatekit::web::HttpConfig& config);

// A new server for each MCP session: the per-account client source over `state` and the
// shared tool table.
mcp::HandlerFactory session_factory(std::shared_ptr<const gatekit::web::AppState> state);

// Hands one request to the transport; the caller's account (the bearer check's Principal) owns
// the sessions it opens.
boost::asio::awaitable<gatekit::web::Response> serve_mcp(
    std::shared_ptr<mcp::HttpTransport> transport, gatekit::web::Request request);

// "/mcp" on the transport, behind the bearer check.
gatekit::web::Router mcp_routes(std::shared_ptr<const gatekit::web::AppState> state,
                                mcp::HttpOptions options);

}  // namespace tixhub::web
