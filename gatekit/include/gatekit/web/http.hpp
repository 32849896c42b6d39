#pragma once
// The request and response values every handler and layer works on. A handler is a pure
// function of a request (and the state it was bound to) that yields a response; a layer wraps a
// handler. Neither sees a socket, so both are tested by calling them.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/verb.hpp>

namespace gatekit::web {

namespace http = boost::beast::http;

using RequestMessage = http::request<http::string_body>;
using ResponseMessage = http::response<http::string_body>;

// Values a layer attaches to a request for the handlers inside it, one per type.
class Extensions {
 public:
  template <typename T>
  void insert(T value) {
    m_values[std::type_index(typeid(T))] = std::make_shared<const T>(std::move(value));
  }
  template <typename T>
  const T* get() const {
    auto found = m_values.find(std::type_index(typeid(T)));
    return found == m_values.end() ? nullptr : static_cast<const T*>(found->second.get());
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<const void>> m_values;
};

struct Request {
  RequestMessage message;
  Extensions extensions;
  // The body was longer than the connection keeps (k_body_limit); `message` holds none of it.
  bool body_too_large = false;
  // The address of the connection's other end; nothing for requests made in process.
  std::optional<boost::asio::ip::address> peer;

  http::verb method() const { return message.method(); }
  // The request target up to its "?".
  std::string_view path() const;
  // What follows the "?", when there is one.
  std::optional<std::string_view> query() const;
  // The first value of a header, when present.
  std::optional<std::string_view> header(std::string_view name) const;
};

// A request with the given method, target and body, for tests and internal callers.
Request make_request(http::verb method, std::string_view target, std::string body = {});

// A body produced piece by piece (event streams). The connection sends each piece as a chunk as
// soon as it is produced and ends the body at the first nothing. A shutdown that runs out of
// patience cancels the awaiting connection, which cancels next().
class ResponseStream {
 public:
  virtual ~ResponseStream() = default;
  virtual boost::asio::awaitable<std::optional<std::string>> next() = 0;
};

struct Response {
  ResponseMessage message;
  // When set, the body comes from here and message.body() is not sent.
  std::shared_ptr<ResponseStream> stream;

  http::status status() const { return message.result(); }
  std::optional<std::string_view> header(std::string_view name) const;
};

// A plain-text response ("text/plain; charset=utf-8").
Response text_response(http::status status, std::string body);
// A response without a body.
Response empty_response(http::status status);

using Handler = std::function<boost::asio::awaitable<Response>(Request)>;
// A layer: does its part around (or instead of) the handler it wraps.
using Middleware = std::function<boost::asio::awaitable<Response>(Request, const Handler& next)>;

// `inner` wrapped in `layer`.
Handler wrap(Handler inner, Middleware layer);

// A synchronous function of the request as a handler.
Handler sync_handler(std::function<Response(const Request&)> fn);

}  // namespace gatekit::web
