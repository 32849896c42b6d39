/*
 * Wraps the application in tracing, a body limit and CORS handling. A request passes
 * trace_requests, limit_body, trace_http and cors before it reaches the application, and the
 * response goes back the other way. Each layer either answers by itself or awaits the next
 * handler. An oversized body is therefore still logged by the outer trace, but its 413 comes from
 * outside the inner trace and the CORS layer.
 */
#include <gatekit/web/layers.hpp>

#include <chrono>
#include <string>

#include <fmt/format.h>
#include <boost/beast/http/field.hpp>

#include <common/log.hpp>

#include "span_executor.hpp"

namespace gatekit::web {

namespace asio = boost::asio;
namespace log = common::log;

namespace {

constexpr std::string_view k_target = "gatekit::web";
constexpr std::string_view k_http_target = "http";

// The steady clock does not jump when the system time is set, so the difference cannot be
// negative.
std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
}

std::string method_text(const Request& request) {
  return std::string(request.message.method_string());
}

}  // namespace

namespace {

// The rest of the chain and its "handled request" event, both inside the request's span.
asio::awaitable<Response> handle_traced(Request request, const Handler& next, log::Level level) {
  const auto start = std::chrono::steady_clock::now();
  Response response = co_await next(std::move(request));
  log::emit(k_target, level, "handled request",
            {{"status", static_cast<std::uint64_t>(response.message.result_int())},
             {"latency_ms", elapsed_ms(start)}});
  co_return response;
}

}  // namespace

asio::awaitable<Response> trace_requests(Request request, const Handler& next) {
  // Relaxed order is enough: the counter just has to give distinct numbers and does not order
  // other memory.
  const std::uint64_t id = REQUEST_SEQ.fetch_add(1, std::memory_order_relaxed);
  // Method and path are copied because the request is moved away below while the span's fields
  // refer to them. The path leaves out the query, which keeps its parameters out of the log.
  const std::string method = method_text(request);
  const std::string path(request.path());
  // Health probes come often, so they are logged at Debug to keep them out of the Info log.
  const log::Level level = path == "/healthz" ? log::Level::Debug : log::Level::Info;
  log::Span span(
      k_target, level, "http_request",
      {{"request_id", id}, {"method", std::string_view(method)}, {"path", std::string_view(path)}});
  // The remaining chain runs inside the span, so events logged further in can be tied to this
  // request id.
  co_return co_await detail::in_span(std::move(span),
                                     handle_traced(std::move(request), next, level));
}

asio::awaitable<Response> limit_body(Request request, const Handler& next) {
  // The flag covers a body already marked as too large before this layer; the size test covers the
  // rest. A body of exactly k_body_limit bytes passes.
  if (request.body_too_large || request.message.body().size() > k_body_limit) {
    co_return text_response(http::status::payload_too_large,
                            "Failed to buffer the request body: length limit exceeded");
  }
  co_return co_await next(std::move(request));
}

asio::awaitable<Response> trace_http(Request request, const Handler& next) {
  const log::Span span(k_http_target, log::Level::Debug, "request",
                       {{"method", log::Value(method_text(request))},
                        {"uri", request.path()},
                        {"version", request.message.version() == 10 ? "HTTP/1.0" : "HTTP/1.1"}});
  {
    // The guard ends with this block, before the co_await, so that other work done while this
    // coroutine is suspended is not logged under its span. The span is entered again once the
    // response is there.
    const auto entered = span.enter();
    log::debug(k_http_target, "started processing request");
  }
  const auto start = std::chrono::steady_clock::now();
  Response response = co_await next(std::move(request));
  const auto entered = span.enter();
  const unsigned status = response.message.result_int();
  log::debug(k_http_target, "finished processing request",
             {{"latency_ms", elapsed_ms(start)}, {"status", static_cast<std::uint64_t>(status)}});
  // Server errors get an extra event at Error level, with a text such as "Status code: 503 Service
  // Unavailable".
  if (status >= 500) {
    log::error(k_http_target, "response failed",
               {{"classification", log::Value(fmt::format("Status code: {} {}", status,
                                                          std::string_view(http::obsolete_reason(
                                                              response.message.result()))))},
                {"latency_ms", elapsed_ms(start)}});
  }
  co_return response;
}

namespace {

constexpr std::string_view k_vary =
    "origin, access-control-request-method, access-control-request-headers";

// Extends an existing Vary value instead of replacing it: "accept" becomes "accept, origin, ..."
// so caches still honour what the handler asked for.
void add_cors_headers(Response& response) {
  response.message.set(http::field::access_control_allow_origin, "*");
  const auto vary = response.header("Vary");
  response.message.set(http::field::vary,
                       vary ? fmt::format("{}, {}", *vary, k_vary) : std::string(k_vary));
}

}  // namespace

asio::awaitable<Response> cors(Request request, const Handler& next) {
  // Every OPTIONS request is answered here and does not reach the application. Browsers send a
  // preflight without credentials, so it has to succeed before any authentication check.
  if (request.method() == http::verb::options) {
    Response preflight = empty_response(http::status::ok);
    add_cors_headers(preflight);
    preflight.message.set(http::field::access_control_allow_methods, "GET,POST,OPTIONS");
    preflight.message.set(http::field::access_control_allow_headers, "authorization,content-type");
    co_return preflight;
  }
  Response response = co_await next(std::move(request));
  // Applied to error responses too, since browsers hide a response without these headers from the
  // calling script. With "*" as the origin they also refuse to expose replies to requests sent
  // with cookies.
  add_cors_headers(response);
  co_return response;
}

// Reads from the inside out, so the last wrap is the first to see a request. Reordering these
// lines changes which responses are logged and which carry CORS headers.
Handler service_layers(Handler app) {
  app = wrap(std::move(app), cors);
  app = wrap(std::move(app), trace_http);
  app = wrap(std::move(app), limit_body);
  return wrap(std::move(app), trace_requests);
}

}  // namespace gatekit::web
