#pragma once
// MCP over streamable HTTP: one endpoint taking POST (a message; answered as JSON, or as an
// event stream while a tool call runs), GET (the session's own event stream) and DELETE (ends
// the session). Each MCP session is one Session with its own handler, found by its
// Mcp-Session-Id and answering only the caller that opened it. Tool calls of every session run
// on one worker pool, never on the I/O threads.

#include <any>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <tixhub/mcp/handler.hpp>
#include <tixhub/mcp/worker_pool.hpp>

namespace tixhub::mcp {

namespace http = boost::beast::http;

struct HttpOptions {
  // Host values admitted: a host alone admits it on any port, "host:port" that port only
  // (IPv6 literals with or without brackets; ASCII case ignored).
  std::vector<std::string> allowed_hosts = {"localhost", "127.0.0.1", "::1"};
  // Origins admitted when a request carries one (a base URL's path is not part of its origin).
  // A request without Origin is not browser-borne and passes.
  std::vector<std::string> allowed_origins;
  // A session without requests, calls in flight or an open event stream for this long ends.
  std::chrono::steady_clock::duration session_idle = std::chrono::seconds(300);
  // The reconnection delay offered on event streams.
  std::chrono::milliseconds retry = std::chrono::seconds(3);
  // How often an event stream with nothing to say sends a comment, so that proxies keep it
  // open and a vanished client is noticed.
  std::chrono::steady_clock::duration keep_alive = std::chrono::seconds(15);
  std::size_t max_workers = WorkerPool::k_default_max_threads;
};

// Who sent a request: a session answers only the owner that opened it; `transport` reaches
// the handler as CallContext::transport of that message.
struct HttpCaller {
  std::string owner;
  std::any transport;
};

// A body produced piece by piece; nothing ends it.
class EventStream {
 public:
  virtual ~EventStream() = default;
  virtual boost::asio::awaitable<std::optional<std::string>> next() = 0;
};

struct HttpAnswer {
  http::response<http::string_body> message;
  std::shared_ptr<EventStream> stream;  // set for text/event-stream answers
};

// Makes the handler of a new session. Must not fail.
using HandlerFactory = std::function<std::unique_ptr<Handler>()>;

class HttpTransport {
 public:
  static constexpr std::string_view k_session_header = "Mcp-Session-Id";
  static constexpr std::string_view k_version_header = "MCP-Protocol-Version";

  HttpTransport(HandlerFactory factory, HttpOptions options);
  // Ends every session (running calls are cancelled, open streams end).
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // One HTTP exchange at the endpoint. Never throws for anything the client sent.
  boost::asio::awaitable<HttpAnswer> handle(const http::request<http::string_body>& request,
                                            HttpCaller caller);

  // Sessions open now (after ending those idle past the bound).
  std::size_t session_count();

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

// Whether a Host value is admitted by one of the entries (HttpOptions::allowed_hosts).
bool host_allowed(std::string_view host, const std::vector<std::string>& allowed);
// Whether an Origin value names the origin of one of the URLs.
bool origin_allowed(std::string_view origin, const std::vector<std::string>& allowed);

}  // namespace tixhub::mcp
