#pragma once
// The HTTP/1.1 server under the application: a listener, one coroutine per connection on a
// strand of its own, and a shutdown in stages.

#include <chrono>
#include <functional>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <gatekit/web/http.hpp>

namespace gatekit::web {

// Completes once, when the service is to stop. The server calls it once, when serving begins.
using ShutdownWait = std::function<boost::asio::awaitable<void>()>;

struct ServerOptions {
  // The longest a connection may take over one read or write; a keep-alive connection that
  // sends nothing for this long is closed. Longer than the 60-second keep-alive of common
  // reverse proxies, so that the proxy is the one that closes an idle connection.
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(75);
  // After the shutdown wait completes, how long the exchanges in progress (open response
  // streams included) may take before they are cut off.
  std::chrono::milliseconds grace = std::chrono::seconds(10);
};

// A listener on "host:port" (an IPv6 host in brackets). A numeric host is used directly, a name
// is looked up; each address is tried in turn and the first that binds is used. Throws
// common::Error: "could not resolve to any address", or the last address's failure.
boost::asio::ip::tcp::acceptor bind_listener(boost::asio::any_io_executor executor,
                                             std::string_view bind_addr);

// Serves `app` on `acceptor` until `shutdown` completes, then stops in stages: no new
// connections; idle connections (waiting for a request) closed at once; exchanges in progress
// finish, their connections closing after them; whatever still runs after `grace` is
// cancelled. Returns when the last connection has closed. A failure to accept is logged and
// never ends serving.
boost::asio::awaitable<void> run_server(boost::asio::ip::tcp::acceptor acceptor, Handler app,
                                        ShutdownWait shutdown, ServerOptions options = {});

}  // namespace gatekit::web
