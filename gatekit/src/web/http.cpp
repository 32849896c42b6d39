/*
 * Supplies the basic request and response helpers and the means to stack middleware around a
 * handler. The accessors return views into the message, so they hold while the message is neither
 * changed nor destroyed. wrap and sync_handler both produce a Handler that keeps its parts in
 * shared ownership.
 */
#include <gatekit/web/http.hpp>

#include <boost/beast/http/field.hpp>

namespace gatekit::web {

namespace asio = boost::asio;

// "/login?next=x" gives "/login"; without a question mark npos makes substr return the whole
// target.
std::string_view Request::path() const {
  const std::string_view target = message.target();
  return target.substr(0, target.find('?'));
}

// Tells an empty query from none: "/login?" gives an empty view, "/login" gives nothing.
std::optional<std::string_view> Request::query() const {
  const std::string_view target = message.target();
  const auto mark = target.find('?');
  if (mark == std::string_view::npos) {
    return std::nullopt;
  }
  return target.substr(mark + 1);
}

// Field names match without regard to case. If a field is repeated, the first one is returned.
std::optional<std::string_view> Request::header(std::string_view name) const {
  const auto found = message.find(name);
  if (found == message.end()) {
    return std::nullopt;
  }
  return found->value();
}

std::optional<std::string_view> Response::header(std::string_view name) const {
  const auto found = message.find(name);
  if (found == message.end()) {
    return std::nullopt;
  }
  return found->value();
}

Request make_request(http::verb method, std::string_view target, std::string body) {
  Request request;
  request.message.method(method);
  request.message.target(target);
  // Beast writes the version as major times ten plus minor, so 11 is HTTP/1.1.
  request.message.version(11);
  request.message.body() = std::move(body);
  return request;
}

Response text_response(http::status status, std::string body) {
  Response response;
  response.message.result(status);
  response.message.set(http::field::content_type, "text/plain; charset=utf-8");
  response.message.body() = std::move(body);
  return response;
}

Response empty_response(http::status status) {
  Response response;
  response.message.result(status);
  return response;
}

namespace {

using Layered = std::pair<Handler, Middleware>;

// The shared pointer is taken by value so that it lives in the coroutine frame, even if the
// Handler that started the call is destroyed meanwhile.
asio::awaitable<Response> run_layer(std::shared_ptr<const Layered> parts, Request request) {
  co_return co_await parts->second(std::move(request), parts->first);
}

asio::awaitable<Response> run_sync(
    std::shared_ptr<const std::function<Response(const Request&)>> fn, Request request) {
  co_return (*fn)(request);
}

}  // namespace

// The layer added last sees the request first: wrapping an app in A and then in B runs B, A, app,
// and the response returns in reverse.
Handler wrap(Handler inner, Middleware layer) {
  // The coroutine holds the pair, so the layer's `next` outlives every call.
  auto parts = std::make_shared<const Layered>(std::move(inner), std::move(layer));
  return [parts](Request request) { return run_layer(parts, std::move(request)); };
}

// The function runs to its end within the coroutine without suspending, so it should be quick and
// must not block.
Handler sync_handler(std::function<Response(const Request&)> fn) {
  auto shared = std::make_shared<const std::function<Response(const Request&)>>(std::move(fn));
  return [shared](Request request) { return run_sync(shared, std::move(request)); };
}

}  // namespace gatekit::web
