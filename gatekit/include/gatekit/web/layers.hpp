#pragma once
// The layers around the whole application, from the outside in: request tracing, the body
// limit, HTTP tracing and CORS (service_layers applies them in that order).

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <gatekit/web/http.hpp>

namespace gatekit::web {

// Request ids: the first request of the process gets 1. Only ever incremented.
inline std::atomic<std::uint64_t> REQUEST_SEQ{1};

// The longest request body a handler gets to see: 4 MiB exactly.
inline constexpr std::size_t k_body_limit = 4 * 1024 * 1024;

// Gives the request the next id and runs the rest inside the span "http_request" (target
// "gatekit::web"; request_id, method, path), ending with the event "handled request" (status,
// latency_ms). Both at DEBUG for the health check, INFO otherwise.
boost::asio::awaitable<Response> trace_requests(Request request, const Handler& next);

// 413 for a body over k_body_limit, before anything inside runs.
boost::asio::awaitable<Response> limit_body(Request request, const Handler& next);

// The generic HTTP trace under the target "http": the span "request" and the events of each
// exchange at DEBUG, a 5xx answer as an ERROR "response failed". Only the path of the target is
// logged and no header ever is.
boost::asio::awaitable<Response> trace_http(Request request, const Handler& next);

// Any origin ("*"), the methods GET, POST and OPTIONS, the request headers Authorization and
// Content-Type, no credentials. Every OPTIONS request is a preflight and is answered here.
boost::asio::awaitable<Response> cors(Request request, const Handler& next);

// `app` inside the four layers above.
Handler service_layers(Handler app);

}  // namespace gatekit::web
