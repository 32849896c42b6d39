/*
 * Builds a table from path and HTTP verb to handler, then freezes it into a single handler that
 * answers requests. Registration refuses a path and verb claimed twice, so the lookup in
 * `dispatch` has at most one candidate. `into_handler` moves the handlers out and empties the
 * router, so routes, merges and layers have to be in place before it.
 */
#include <gatekit/web/router.hpp>

#include <memory>
#include <stdexcept>

#include <fmt/format.h>
#include <boost/beast/http/field.hpp>

namespace gatekit::web {

namespace asio = boost::asio;

Router& Router::route(http::verb method, std::string path, Handler handler) {
  Path& entry = m_paths[path];
  if (entry.any || entry.methods.contains(method)) {
    throw std::logic_error(fmt::format("route {} {} registered twice",
                                       std::string_view(http::to_string(method)), path));
  }
  // A path joins `m_order` once, with its first verb. `merge` walks that list, so a path missing
  // from it would be lost in a merge.
  if (entry.methods.empty()) {
    m_order.push_back(path);
  }
  entry.methods.emplace(method, std::move(handler));
  return *this;
}

Router& Router::any(std::string path, Handler handler) {
  Path& entry = m_paths[path];
  if (entry.any || !entry.methods.empty()) {
    throw std::logic_error(fmt::format("route {} registered twice", path));
  }
  m_order.push_back(path);
  entry.any = std::move(handler);
  return *this;
}

Router& Router::merge(Router other) {
  // Collisions are looked for before anything moves, so a refused merge leaves this router
  // unchanged.
  for (const auto& path : other.m_order) {
    if (m_paths.contains(path)) {
      throw std::logic_error(fmt::format("merged routers both serve {}", path));
    }
  }
  for (auto& path : other.m_order) {
    m_paths.emplace(path, std::move(other.m_paths.at(path)));
    m_order.push_back(std::move(path));
  }
  return *this;
}

Router& Router::route_layer(Middleware layer) {
  // Only handlers registered so far are wrapped, and a second call wraps the result of the first.
  // The 404 and 405 answers come from `dispatch` and pass through no layer added here.
  for (auto& [path, entry] : m_paths) {
    for (auto& [method, handler] : entry.methods) {
      handler = wrap(std::move(handler), layer);
    }
    if (entry.any) {
      entry.any = wrap(std::move(entry.any), layer);
    }
  }
  return *this;
}

namespace {

using Table = std::map<std::string, std::pair<std::map<http::verb, Handler>, Handler>, std::less<>>;

std::string allow_header(const std::map<http::verb, Handler>& methods) {
  std::string allow;
  auto add = [&allow](http::verb verb) {
    if (!allow.empty()) {
      allow += ',';
    }
    allow += http::to_string(verb);
  };
  for (const auto& [method, handler] : methods) {
    add(method);
    // HEAD is listed beside GET because `dispatch` serves it with the GET handler: GET and POST
    // give "GET,HEAD,POST".
    if (method == http::verb::get && !methods.contains(http::verb::head)) {
      add(http::verb::head);
    }
  }
  return allow;
}

// `table` is taken by value so that the coroutine frame keeps the handlers alive while it is
// suspended.
asio::awaitable<Response> dispatch(std::shared_ptr<const Table> table, Request request) {
  const auto found = table->find(request.path());
  if (found == table->end()) {
    co_return empty_response(http::status::not_found);
  }
  const auto& [methods, any] = found->second;
  if (any) {
    co_return co_await any(std::move(request));
  }
  auto handler = methods.find(request.method());
  if (handler == methods.end() && request.method() == http::verb::head) {
    handler = methods.find(http::verb::get);
  }
  if (handler == methods.end()) {
    Response refused = empty_response(http::status::method_not_allowed);
    refused.message.set(http::field::allow, allow_header(methods));
    co_return refused;
  }
  co_return co_await handler->second(std::move(request));
}

}  // namespace

Handler Router::into_handler() && {
  auto table = std::make_shared<Table>();
  for (auto& [path, entry] : m_paths) {
    table->emplace(path, std::make_pair(std::move(entry.methods), std::move(entry.any)));
  }
  m_paths.clear();
  m_order.clear();
  std::shared_ptr<const Table> frozen = std::move(table);
  return [frozen](Request request) { return dispatch(frozen, std::move(request)); };
}

}  // namespace gatekit::web
