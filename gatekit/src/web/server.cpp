/*
 * Accepts TCP connections, serves HTTP requests on them through one application handler, and shuts
 * down in steps. `run_server` puts the accept loop and the shutdown wait on one shared strand;
 * when either ends, the listener is closed and `stop` runs. A connection is a coroutine on a
 * strand of its own, so the two sides change each other's state by posting to the owner's strand.
 * Connections leave the shared set through `forget`, which also wakes the shutdown when the last
 * one goes.
 */
#include <gatekit/web/server.hpp>

#include <limits>
#include <memory>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/as_tuple.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>

#include <common/error.hpp>
#include <common/log.hpp>
#include <gatekit/web/layers.hpp>

#include <common/text.hpp>

namespace gatekit::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
namespace log = common::log;

namespace {

constexpr std::string_view k_target = "gatekit::web";
constexpr auto k_use_tuple = asio::experimental::as_tuple(asio::use_awaitable);
// After a refused body, how long the connection keeps reading (and dropping) what the client
// still sends, so that it gets to read the answer instead of a reset.
constexpr auto k_linger = std::chrono::seconds(2);

// One connection, as the server's shutdown sees it. Everything but `strand` is touched only
// on that strand.
struct Connection {
  explicit Connection(asio::strand<asio::any_io_executor> s) : strand(std::move(s)) {}
  asio::strand<asio::any_io_executor> strand;
  asio::cancellation_signal cancel;
  // Points into the frame of `run_connection`; null before it starts and after it ends, so `stop`
  // checks it before use.
  beast::tcp_stream* stream = nullptr;
  bool reading = false;   // waiting for the next request
  bool draining = false;  // answer the exchange in progress, then close
};

struct Shared {
  Shared(asio::strand<asio::any_io_executor> s, Handler a, ServerOptions o)
      : strand(s), app(std::move(a)), options(o), drained(s) {}
  asio::strand<asio::any_io_executor> strand;
  Handler app;
  ServerOptions options;
  // On `strand` only.
  std::unordered_set<std::shared_ptr<Connection>> connections;
  bool stopping = false;
  // Serves as a wake-up signal as well as a clock: `forget` cancels it when the last connection
  // goes, and `wait_until_drained` then looks at the set again.
  asio::steady_timer drained;
};

// Ordinary ends of a connection, such as a client leaving, an idle timeout or our own cancel. They
// close it without a 400 answer.
bool is_quiet_end(const boost::system::error_code& ec) {
  return ec == http::error::end_of_stream || ec == asio::error::eof ||
         ec == asio::error::operation_aborted || ec == beast::error::timeout ||
         ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
         ec == http::error::partial_message;
}

std::string error_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

bool expects_continue(const RequestMessage& message) {
  const auto found = message.find(http::field::expect);
  return found != message.end() && common::text::ascii_lower(found->value()) == "100-continue";
}

asio::awaitable<bool> cancelled() {
  // Works after a cancellation only because `run_connection` turned off throwing; otherwise the
  // `co_await` itself would throw.
  const auto state = co_await asio::this_coro::cancellation_state;
  co_return state.cancelled() != asio::cancellation_type::none;
}

// Reads what the client still sends, for a little while, then gives up.
asio::awaitable<void> linger(beast::tcp_stream& stream) {
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  std::array<char, 16384> sink{};
  // Set once, outside the loop, so two seconds bound the whole drain and not each read.
  stream.expires_after(k_linger);
  for (;;) {
    auto [ec, n] = co_await stream.async_read_some(asio::buffer(sink), k_use_tuple);
    if (ec) {
      break;
    }
  }
}

// Writes one response; false when the connection cannot go on.
asio::awaitable<bool> write_response(beast::tcp_stream& stream, Response& response, bool head,
                                     std::chrono::milliseconds idle) {
  if (!response.stream) {
    if (head) {
      // The length is taken before the body is dropped, so HEAD announces what GET would send: a
      // 120-byte body gives Content-Length 120 and no body bytes.
      const auto length = response.message.body().size();
      response.message.body().clear();
      response.message.content_length(length);
    } else {
      response.message.prepare_payload();
    }
    stream.expires_after(idle);
    auto [ec, n] = co_await http::async_write(stream, response.message, k_use_tuple);
    co_return !ec;
  }

  response.message.body().clear();
  response.message.chunked(true);
  if (head) {
    response.message.keep_alive(false);
  }
  http::response_serializer<http::string_body> serializer(response.message);
  stream.expires_after(idle);
  if (auto [ec, n] = co_await http::async_write_header(stream, serializer, k_use_tuple); ec) {
    co_return false;
  }
  // The stream is never pulled for HEAD; false makes the caller close the connection, in line with
  // the keep-alive flag cleared above.
  if (head) {
    co_return false;
  }
  for (;;) {
    std::optional<std::string> piece;
    // A `co_await` is not allowed inside a `catch`, so the text is carried out to the check below,
    // which awaits `cancelled()`.
    std::string failure;
    try {
      piece = co_await response.stream->next();
    } catch (const std::exception& e) {
      failure = e.what();
    }
    if (!failure.empty()) {
      if (!co_await cancelled()) {
        log::error(k_target, "response stream failed", {{"error", std::string_view(failure)}});
      }
      // Returning without the last chunk leaves the body visibly unfinished, so the client can
      // tell a broken stream from a complete one.
      co_return false;
    }
    if (!piece) {
      break;
    }
    if (piece->empty()) {
      continue;  // an empty chunk would end the body
    }
    // The deadline is absolute, so it is renewed for each piece; the time spent waiting in
    // `next()` would otherwise count against the write.
    stream.expires_after(idle);
    if (auto [ec, n] =
            co_await asio::async_write(stream, http::make_chunk(asio::buffer(*piece)), k_use_tuple);
        ec) {
      co_return false;
    }
  }
  stream.expires_after(idle);
  auto [ec, n] = co_await asio::async_write(stream, http::make_chunk_last(), k_use_tuple);
  co_return !ec;
}

// Reads a request, hands it to the app and writes the answer, in a loop that ends when a read or
// write fails, keep-alive is off, or the server cancels or drains. The next request is read only
// after the answer is written, so answers keep the order of the requests.
asio::awaitable<void> run_connection(std::shared_ptr<Shared> shared,
                                     std::shared_ptr<Connection> connection, tcp::socket socket) {
  // Cancellation then shows up as error codes, and the loop leaves through its own checks to the
  // socket shutdown at the end.
  co_await asio::this_coro::throw_if_cancelled(false);
  boost::system::error_code ignored;
  // Answers are written whole; waiting to coalesce them only adds latency.
  socket.set_option(tcp::no_delay(true), ignored);
  beast::tcp_stream stream(std::move(socket));
  connection->stream = &stream;
  // Declared after `stream`, so it is destroyed first and `stop` never sees a pointer to a dead
  // stream, even when an exception leaves the coroutine.
  struct Detach {
    Connection& c;
    ~Detach() { c.stream = nullptr; }
  } detach{*connection};
  const auto idle = shared->options.idle_timeout;
  // Outlives the single request: a read may already have taken in bytes of the next one, which
  // must not be lost.
  beast::flat_buffer buffer;

  while (!connection->draining) {
    http::request_parser<http::string_body> parser;
    // The parser would refuse a long Content-Length with the header already; we answer it
    // ourselves once the header is in, and limit the body (chunked ones too) only then.
    parser.body_limit(boost::none);
    // Tells `stop` that no request is being handled, so cancelling this read cuts off no answer.
    connection->reading = true;
    stream.expires_after(idle);
    auto [read_error, header_bytes] =
        co_await http::async_read_header(stream, buffer, parser, k_use_tuple);
    connection->reading = false;
    if (read_error) {
      if (!is_quiet_end(read_error) && !connection->draining) {
        Response refused = text_response(http::status::bad_request, "Bad Request");
        refused.message.keep_alive(false);
        co_await write_response(stream, refused, false, idle);
      }
      break;
    }

    // A body announced as too long is never read. The app is still called, with an empty body and
    // `body_too_large` set, and supplies the answer.
    bool too_large = parser.content_length() && *parser.content_length() > k_body_limit;
    if (!too_large && !parser.is_done()) {
      // The go-ahead comes after the length check, so a client that announced too much gets the
      // final answer instead of an invitation to send.
      if (expects_continue(parser.get())) {
        http::response<http::empty_body> go_on(http::status::continue_, parser.get().version());
        stream.expires_after(idle);
        if (auto [ec, n] = co_await http::async_write(stream, go_on, k_use_tuple); ec) {
          break;
        }
      }
      parser.body_limit(k_body_limit);
      stream.expires_after(idle);
      auto [body_error, body_bytes] =
          co_await http::async_read(stream, buffer, parser, k_use_tuple);
      // Reached by chunked bodies, whose size is unknown until read; they are then treated like an
      // announced excess.
      if (body_error == http::error::body_limit) {
        too_large = true;
      } else if (body_error) {
        break;
      }
    }

    Request request;
    request.message = parser.release();
    request.body_too_large = too_large;
    if (const auto remote = stream.socket().remote_endpoint(ignored); !ignored) {
      request.peer = remote.address();
    }
    if (too_large) {
      request.message.body().clear();
    }
    const bool head = request.method() == http::verb::head;
    const unsigned version = request.message.version();
    // After a refused body, the rest of it may still arrive and would be parsed as the next
    // request, so the connection cannot be reused.
    const bool keep_alive = request.message.keep_alive() && !too_large;

    Response response;
    std::string failure;
    try {
      response = co_await shared->app(std::move(request));
    } catch (const std::exception& e) {
      failure = e.what();
    }
    // After a forced cancel no answer is written, and a handler error it may have caused is not
    // logged.
    if (co_await cancelled()) {
      break;
    }
    if (!failure.empty()) {
      log::error(k_target, "request handler failed", {{"error", std::string_view(failure)}});
      response = text_response(http::status::internal_server_error, "Internal Server Error");
    }
    // The version goes first because Beast words the Connection header by it: HTTP/1.0 has to ask
    // to keep alive, HTTP/1.1 has to ask to close.
    response.message.version(version);
    response.message.keep_alive(keep_alive && !connection->draining);
    if (!co_await write_response(stream, response, head, idle) || !response.message.keep_alive()) {
      if (too_large) {
        co_await linger(stream);
      }
      break;
    }
  }
  stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  stream.socket().close(ignored);
}

void forget(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Connection>& connection) {
  // Posted because the set belongs to the shared strand, while the caller is a connection's
  // completion handler.
  asio::post(shared->strand, [shared, connection] {
    shared->connections.erase(connection);
    if (shared->stopping && shared->connections.empty()) {
      shared->drained.cancel();
    }
  });
}

// Shortages that outlast one accept: the pending connection can stay queued, so retrying at once
// would spin. The accept loop pauses 100 ms instead.
bool is_resource_shortage(const boost::system::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
         ec == asio::error::no_memory || ec.value() == ENFILE;
}

asio::awaitable<void> accept_loop(std::shared_ptr<Shared> shared, tcp::acceptor& acceptor) {
  asio::steady_timer pause(shared->strand);
  for (;;) {
    auto connection_strand = asio::make_strand(acceptor.get_executor());
    auto [ec, socket] = co_await acceptor.async_accept(connection_strand, k_use_tuple);
    if (ec == asio::error::operation_aborted) {
      co_return;
    }
    if (ec) {
      log::warn(k_target, "accepting a connection failed", {{"error", log::Value(ec.message())}});
      if (is_resource_shortage(ec)) {
        pause.expires_after(std::chrono::milliseconds(100));
        co_await pause.async_wait(k_use_tuple);
      }
      continue;
    }
    auto connection = std::make_shared<Connection>(connection_strand);
    // Inserted before the coroutine starts, so the `forget` at its end finds the entry to erase.
    shared->connections.insert(connection);
    asio::co_spawn(
        connection_strand, run_connection(shared, connection, std::move(socket)),
        asio::bind_cancellation_slot(connection->cancel.slot(), [shared, connection](
                                                                    std::exception_ptr error) {
          if (error) {
            log::error(k_target, "connection failed", {{"error", log::Value(error_text(error))}});
          }
          forget(shared, connection);
        }));
  }
}

// Runs on `shared->strand`.
asio::awaitable<void> wait_until_drained(const std::shared_ptr<Shared>& shared,
                                         std::optional<std::chrono::milliseconds> limit) {
  if (shared->connections.empty()) {
    co_return;
  }
  if (limit) {
    shared->drained.expires_after(*limit);
  } else {
    shared->drained.expires_at(asio::steady_timer::time_point::max());
  }
  // `forget` erases on this same strand, and nothing suspends between the check and the wait, so a
  // wake-up cannot be missed. An error means the timer was cancelled, and the set is checked
  // again.
  while (!shared->connections.empty()) {
    auto [ec] = co_await shared->drained.async_wait(k_use_tuple);
    if (!ec) {
      break;  // the limit passed
    }
  }
}

// Ends the connections in two rounds. First they are marked as draining: idle ones have their read
// cancelled, busy ones finish their answer and close. After the grace period the rest are
// cancelled outright, and the second wait has no limit, so it returns only when no connection is
// left.
asio::awaitable<void> stop(std::shared_ptr<Shared> shared) {
  shared->stopping = true;
  for (const auto& connection : shared->connections) {
    asio::post(connection->strand, [connection] {
      connection->draining = true;
      if (connection->reading && connection->stream != nullptr) {
        connection->stream->cancel();
      }
    });
  }
  co_await wait_until_drained(shared, shared->options.grace);
  if (shared->connections.empty()) {
    co_return;
  }
  log::warn(k_target, "cancelling the connections still open after the shutdown grace period",
            {{"connections", static_cast<std::uint64_t>(shared->connections.size())}});
  for (const auto& connection : shared->connections) {
    asio::post(connection->strand, [connection] {
      connection->cancel.emit(asio::cancellation_type::terminal);
      if (connection->stream != nullptr) {
        connection->stream->cancel();
      }
    });
  }
  co_await wait_until_drained(shared, std::nullopt);
}

asio::awaitable<void> serve_on_strand(std::shared_ptr<Shared> shared, tcp::acceptor acceptor,
                                      ShutdownWait shutdown) {
  // The first to finish cancels the other, and the group completes when both are done.
  // `accept_loop` borrows `acceptor` from this frame, and by then it no longer uses it.
  auto [order, shutdown_error, accept_error] =
      co_await asio::experimental::make_parallel_group(
          asio::co_spawn(shared->strand, shutdown(), asio::deferred),
          asio::co_spawn(shared->strand, accept_loop(shared, acceptor), asio::deferred))
          .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  boost::system::error_code ignored;
  acceptor.close(ignored);
  co_await stop(shared);
  // Only the error of the first finisher counts, since the other was cancelled on purpose.
  // Connections are drained before the error is rethrown.
  if (order[0] == 0 && shutdown_error) {
    std::rethrow_exception(shutdown_error);
  }
  if (order[0] == 1 && accept_error) {
    std::rethrow_exception(accept_error);
  }
}

// "host:port", the host bracketed when it is an IPv6 address.
std::pair<std::string, std::string> split_host_port(std::string_view text) {
  std::string_view host;
  std::string_view rest;
  // "[::1]:8080" gives host "::1" and rest ":8080".
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) {
      common::fail("invalid socket address syntax");
    }
    host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
  } else {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) {
      common::fail("invalid socket address syntax");
    }
    host = text.substr(0, colon);
    rest = text.substr(colon);
    // An unbracketed IPv6 address is refused: "::1:8080" could mean port 8080 on "::1" or be an
    // address as a whole.
    if (host.find(':') != std::string_view::npos) {
      common::fail("invalid socket address syntax");
    }
  }
  if (!rest.starts_with(':') || rest.size() < 2 || host.empty()) {
    common::fail("invalid socket address syntax");
  }
  const std::string_view port = rest.substr(1);
  for (const char c : port) {
    if (c < '0' || c > '9') {
      common::fail("invalid port value");
    }
  }
  // The digit count is checked first, so `std::stoul` sees at most 99999 and cannot overflow;
  // 65535 passes and 65536 fails.
  if (port.size() > 5 || std::stoul(std::string(port)) > 65535) {
    common::fail("invalid port value");
  }
  return {std::string(host), std::string(port)};
}

}  // namespace

// Tries the resolved addresses in order and returns the first that opens, binds and listens; if
// none does, the last error is thrown. Name resolution is synchronous and blocks the calling
// thread.
tcp::acceptor bind_listener(asio::any_io_executor executor, std::string_view bind_addr) {
  const auto [host, port] = split_host_port(bind_addr);
  tcp::resolver resolver(executor);
  boost::system::error_code ec;
  const auto results = resolver.resolve(host, port, tcp::resolver::passive, ec);
  if (ec || results.empty()) {
    throw common::Error("could not resolve to any address");
  }
  boost::system::error_code last;
  for (const auto& entry : results) {
    tcp::acceptor acceptor(executor);
    const tcp::endpoint endpoint = entry.endpoint();
    if (acceptor.open(endpoint.protocol(), last)) {
      continue;
    }
    acceptor.set_option(tcp::acceptor::reuse_address(true), last);
    if (acceptor.bind(endpoint, last) ||
        acceptor.listen(asio::socket_base::max_listen_connections, last)) {
      continue;
    }
    return acceptor;
  }
  throw common::Error(last.message());
}

asio::awaitable<void> run_server(tcp::acceptor acceptor, Handler app, ShutdownWait shutdown,
                                 ServerOptions options) {
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  auto shared = std::make_shared<Shared>(asio::make_strand(executor), std::move(app), options);
  co_await asio::co_spawn(shared->strand,
                          serve_on_strand(shared, std::move(acceptor), std::move(shutdown)),
                          asio::use_awaitable);
}

}  // namespace gatekit::web
