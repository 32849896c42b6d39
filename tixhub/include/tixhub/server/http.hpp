#pragma once
// `tix mcp serve`: the multi-user web service on the process's runtime.

#include <boost/asio/io_context.hpp>

#include <gatekit/web/server.hpp>
#include <tixhub/config/http.hpp>

namespace tixhub {

// Completes when SIGINT or SIGTERM arrives. Nothing is installed until it is first awaited
// (until then both signals keep their default effect); from then on, for as long as the
// returned function lives, a further signal changes nothing.
gatekit::web::ShutdownWait shutdown_signal();

// Runs the web service on `io`, whose threads must be running, and waits for it: returns after
// an orderly stop on a signal, throws the first error otherwise.
void serve_http(config::HttpOverrides overrides, boost::asio::io_context& io);

}  // namespace tixhub
