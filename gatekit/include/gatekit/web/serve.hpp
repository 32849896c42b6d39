#pragma once
// Serving the application: bind, start the expiry sweep, announce, serve until the shutdown
// wait completes, stop in stages, cancel the sweep.

#include <chrono>
#include <functional>
#include <memory>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <gatekit/web/app_state.hpp>
#include <gatekit/web/http.hpp>
#include <gatekit/web/server.hpp>

namespace gatekit::web {

struct ServeOptions : ServerOptions {
  std::chrono::steady_clock::duration sweep_period = std::chrono::hours(1);
  // Told the bound address once the listener is bound (with port 0, the port the system chose).
  std::function<void(const boost::asio::ip::tcp::endpoint&)> on_listening;
};

// Binds the state's bind address (a failure: "binding HTTP listener on <bind_addr>" over its
// cause; nothing started, nothing logged), starts the sweep on the state's pool, logs INFO
// "serving MCP web service over HTTP" (bind_addr, public), serves `app` (server.hpp) until
// `shutdown` completes and every connection is closed, then cancels the sweep. A failure of
// serving itself is "running HTTP server" over its cause.
boost::asio::awaitable<void> serve(std::shared_ptr<const AppState> state, Handler app,
                                   ShutdownWait shutdown, ServeOptions options = {});

}  // namespace gatekit::web
