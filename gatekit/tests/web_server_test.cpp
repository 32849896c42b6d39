// The HTTP server on real sockets: keep-alive, HEAD, the body limit on the wire, the idle
// timeout, and the shutdown in stages; then serve() with its bind errors, its announcement and
// its sweep.

#include <gatekit/web/serve.hpp>
#include <gatekit/web/server.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/experimental/as_tuple.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <common/error.hpp>
#include <gatekit/web/app.hpp>
#include <gatekit/web/layers.hpp>
#include <gatekit/web/router.hpp>

#include "web_support.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace web = gatekit::web;
using tcp = asio::ip::tcp;
using web::http::status;
using web::http::verb;
using namespace std::chrono_literals;
using gatekit_test::LogCapture;

namespace {

// Makes a wait hand back its error code as a value. Cancelling a timer ends its wait with an
// error, which plain use_awaitable would throw; here the cancel is the normal way to be woken.
constexpr auto k_use_tuple = asio::experimental::as_tuple(asio::use_awaitable);

// A shutdown wait that completes when the test fires it, from any thread.
class Trigger {
 public:
  // The strand serialises all access to the flag and the timer, because the test thread fires
  // while the threads of the io_context wait.
  explicit Trigger(asio::io_context& io)
      : m_state(std::make_shared<State>(asio::make_strand(io))) {}

  // The callable holds the shared state and not this, so a wait still pending in the server stays
  // valid whatever happens to the Trigger object.
  web::ShutdownWait wait() const {
    return [state = m_state] { return wait_on_strand(state); };
  }
  // Sets the flag before cancelling, both in one strand step: a waiter already suspended is woken
  // by the cancel, and one that comes later sees the flag and never sleeps. Firing twice is
  // harmless, which the fixtures rely on when their destructors fire again.
  void fire() const {
    asio::post(m_state->strand, [state = m_state] {
      state->fired = true;
      state->timer.cancel();
    });
  }

 private:
  struct State {
    // The expiry lies at the end of the clock's range, so in practice only a cancel ends the wait.
    explicit State(asio::strand<asio::io_context::executor_type> s)
        : strand(s), timer(s, asio::steady_timer::time_point::max()) {}
    asio::strand<asio::io_context::executor_type> strand;
    asio::steady_timer timer;
    bool fired = false;
  };

  // Must run on the strand. Nothing can then slip in between the test of the flag and the start of
  // the wait, so a fire() cannot be lost there.
  static asio::awaitable<void> wait_fired(std::shared_ptr<State> state) {
    if (!state->fired) {
      co_await state->timer.async_wait(k_use_tuple);
    }
  }
  // Moves the wait onto the strand whatever executor the caller runs on, and resumes the caller on
  // its own executor afterwards. The state is passed by value so that the coroutine frame keeps it
  // alive after the callable is gone.
  static asio::awaitable<void> wait_on_strand(std::shared_ptr<State> state) {
    co_await asio::co_spawn(state->strand, wait_fired(state), asio::use_awaitable);
  }

  std::shared_ptr<State> m_state;
};

// A stream that sends "first" and then waits for ever, or until it is cancelled.
class EndlessStream final : public web::ResponseStream {
 public:
  // The second call suspends without producing anything. A cancel makes the wait throw, so the
  // stream then ends by exception and not by the empty optional that marks a normal end.
  asio::awaitable<std::optional<std::string>> next() override {
    if (!m_started) {
      m_started = true;
      co_return "first";
    }
    asio::steady_timer never(co_await asio::this_coro::executor,
                             asio::steady_timer::time_point::max());
    co_await never.async_wait(asio::use_awaitable);
    co_return std::nullopt;
  }

 private:
  bool m_started = false;
};

// Lets a test see that the slow handler has really begun. It is atomic because server threads
// raise it while the test thread reads it, and it is not reset between tests, so a test compares
// it with an earlier reading.
std::atomic<int> g_slow_started{0};

// Counts itself first and then waits on a timer, leaving a window of 400 ms in which a test can
// start a shutdown during the exchange. The timer suspends the coroutine without blocking a server
// thread.
asio::awaitable<web::Response> slow(web::Request) {
  ++g_slow_started;
  asio::steady_timer timer(co_await asio::this_coro::executor, 400ms);
  co_await timer.async_wait(asio::use_awaitable);
  co_return web::text_response(status::ok, "slow done");
}

asio::awaitable<web::Response> endless(web::Request) {
  web::Response response = web::empty_response(status::ok);
  response.message.set("Content-Type", "text/event-stream");
  // Each response needs a stream of its own, since the stream remembers that it has already sent
  // its first chunk.
  response.stream = std::make_shared<EndlessStream>();
  co_return response;
}

web::Handler test_app() {
  web::Router router;
  router.get("/healthz", web::sync_handler([](const web::Request&) { return web::healthz(); }));
  router.get("/slow", slow);
  router.get("/stream", endless);
  // Answers with the length of the body and not its content, so a body of the full size can be
  // checked through a reply of a few digits.
  router.post("/echo", web::sync_handler([](const web::Request& r) {
                return web::text_response(status::ok, std::to_string(r.message.body().size()));
              }));
  // The body limit wraps the router as a whole, so it applies to all the routes above.
  return web::wrap(std::move(router).into_handler(), web::limit_body);
}

// run_server on two threads of its own, on 127.0.0.1 and a port the system picks.
class Server : public ::testing::Test {
 protected:
  void start(web::ServerOptions options = {}) {
    tcp::acceptor acceptor = web::bind_listener(m_io.get_executor(), "127.0.0.1:0");
    // Port 0 lets the system choose, so the real port has to be read here, before the acceptor is
    // moved into the server.
    m_port = acceptor.local_endpoint().port();
    // Spawned before the threads start, because run() returns at once on a context without work.
    // The future also carries any exception that leaves run_server.
    m_done = asio::co_spawn(
        m_io, web::run_server(std::move(acceptor), test_app(), m_trigger.wait(), options),
        asio::use_future);
    for (int i = 0; i < 2; ++i) {
      m_threads.emplace_back([this] { m_io.run(); });
    }
  }
  // The joins return only when m_io has run out of work, so the server must be told to stop even
  // if the test failed halfway. Without the joins, destroying a running std::thread would end the
  // whole test program.
  ~Server() override {
    m_trigger.fire();
    for (auto& t : m_threads) {
      t.join();
    }
  }

  // The client uses only blocking calls, so m_client_io needs no thread to run it.
  tcp::socket connect() {
    tcp::socket socket(m_client_io);
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), m_port));
    return socket;
  }
  // Fires the shutdown and tells how long run_server took to return (at most 10 s).
  std::chrono::milliseconds stop_and_time() {
    const auto start = std::chrono::steady_clock::now();
    m_trigger.fire();
    EXPECT_EQ(m_done.wait_for(10s), std::future_status::ready);
    // Rethrows whatever run_server threw. It also uses up the future, so a test can call this
    // function only once.
    m_done.get();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }

  asio::io_context m_io;
  asio::io_context m_client_io;
  // Declared after m_io because its initialiser uses m_io; members are destroyed in reverse, so it
  // also goes first.
  Trigger m_trigger{m_io};
  std::uint16_t m_port = 0;
  std::future<void> m_done;
  std::vector<std::thread> m_threads;
};

using ClientResponse = beast::http::response<beast::http::string_body>;

void send(tcp::socket& socket, verb method, std::string_view target, std::string body = {}) {
  beast::http::request<beast::http::string_body> request(method, target, 11);
  request.set(beast::http::field::host, "127.0.0.1");
  request.body() = std::move(body);
  if (!request.body().empty()) {
    request.set(beast::http::field::content_type, "text/plain");
  }
  // Derives the framing headers from the body, so it has to come after the body is set.
  request.prepare_payload();
  beast::http::write(socket, request);
}

// The caller keeps the buffer between calls on one connection, because a read may take in bytes
// that belong to the next response.
ClientResponse receive(tcp::socket& socket, beast::flat_buffer& buffer, bool head = false) {
  beast::http::response_parser<beast::http::string_body> parser;
  // A response to HEAD gives the Content-Length of a body that is not sent. Without the skip, the
  // read would wait for those bytes.
  parser.skip(head);
  beast::http::read(socket, buffer, parser);
  return parser.release();
}

// True when the peer has closed: the next read ends, with nothing in it.
bool closed_by_peer(tcp::socket& socket) {
  char byte = 0;
  boost::system::error_code ec;
  // Blocks until a byte or the end arrives, so call it only where a close is due. A reset counts
  // as a close too, since a peer that closes with unread input may send one; a stray byte leaves
  // ec clear and gives false.
  socket.read_some(asio::buffer(&byte, 1), ec);
  return ec == asio::error::eof || ec == asio::error::connection_reset;
}

TEST_F(Server, KeepsTheConnectionForSeveralRequestsAndSendsNoBodyForHead) {
  start();
  tcp::socket socket = connect();
  beast::flat_buffer buffer;
  send(socket, verb::get, "/healthz");
  const auto first = receive(socket, buffer);
  EXPECT_EQ(first.result(), status::ok);
  EXPECT_EQ(first.body(), "ok");
  EXPECT_TRUE(first.keep_alive());

  send(socket, verb::head, "/healthz");
  const auto head = receive(socket, buffer, true);
  EXPECT_EQ(head.result(), status::ok);
  // The length of "ok", the body that a GET would have received.
  EXPECT_EQ(head[beast::http::field::content_length], "2");

  // A third request on the same socket also checks the HEAD reply: had the server sent its body,
  // those two bytes would stand before this response and break its parsing.
  send(socket, verb::get, "/nowhere");
  EXPECT_EQ(receive(socket, buffer).result(), status::not_found);
  // The client still holds its socket open, so the server has to end the idle connection itself.
  EXPECT_LT(stop_and_time(), 5s);
}

TEST_F(Server, RefusesALongBodyBeforeReadingItAndAcceptsOneOfExactlyTheLimit) {
  start();
  for (const std::size_t size : {web::k_body_limit, web::k_body_limit + 1}) {
    SCOPED_TRACE(size);
    tcp::socket socket = connect();
    // Written by hand so that the header goes out alone. With Expect: 100-continue the client
    // holds the body back until the server has judged the declared length.
    const std::string head = fmt::format(
        "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Length: {}\r\n"
        "Expect: 100-continue\r\n\r\n",
        size);
    asio::write(socket, asio::buffer(head));
    beast::flat_buffer buffer;
    const auto interim = receive(socket, buffer);
    if (size > web::k_body_limit) {
      // Refused at once, without asking for the body.
      EXPECT_EQ(interim.result(), status::payload_too_large);
      EXPECT_FALSE(interim.keep_alive());
      // The announced body was never sent, so the connection cannot carry another request and has
      // to end.
      EXPECT_TRUE(closed_by_peer(socket));
      continue;
    }
    EXPECT_EQ(interim.result(), status::continue_);
    // Only the size equal to the limit gets here, after the server has answered 100 and so asked
    // for the body.
    asio::write(socket, asio::buffer(std::string(size, 'x')));
    const auto answer = receive(socket, buffer);
    EXPECT_EQ(answer.result(), status::ok);
    EXPECT_EQ(answer.body(), std::to_string(size));
  }
}

// A chunked request declares no total, so the server can find the excess only by counting as the
// data comes in. Five pieces of 1 MiB make 5,242,880 bytes.
TEST_F(Server, RefusesAChunkedBodyThatGrowsPastTheLimit) {
  start();
  tcp::socket socket = connect();
  const std::string piece(1024 * 1024, 'x');
  std::string request =
      "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
      "Transfer-Encoding: chunked\r\n\r\n";
  for (int i = 0; i < 5; ++i) {
    // Chunk sizes are written in hexadecimal: 1,048,576 becomes 100000.
    request += fmt::format("{:x}\r\n{}\r\n", piece.size(), piece);
  }
  request += "0\r\n\r\n";
  // The whole request is written before the answer is read, so the test also needs the server not
  // to reset the connection while the client is still sending.
  asio::write(socket, asio::buffer(request));
  beast::flat_buffer buffer;
  const auto answer = receive(socket, buffer);
  EXPECT_EQ(answer.result(), status::payload_too_large);
  EXPECT_FALSE(answer.keep_alive());
}

TEST_F(Server, ClosesAConnectionThatStaysIdleForTheIdleTimeout) {
  web::ServerOptions options;
  options.idle_timeout = 300ms;
  start(options);
  tcp::socket socket = connect();
  beast::flat_buffer buffer;
  send(socket, verb::get, "/healthz");
  EXPECT_EQ(receive(socket, buffer).body(), "ok");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(closed_by_peer(socket));
  // The server's timer may start a little before the client has read the answer and taken its own
  // time, hence 250 ms and not the full 300.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
}

TEST_F(Server, ShutdownClosesIdleAndHalfSentConnectionsAtOnce) {
  web::ServerOptions options;
  // Far above the 5 s allowed below, so the test fails if either connection is left to wait out
  // the grace period.
  options.grace = 20s;
  start(options);
  tcp::socket idle = connect();
  beast::flat_buffer buffer;
  send(idle, verb::get, "/healthz");
  EXPECT_EQ(receive(idle, buffer).body(), "ok");
  tcp::socket half = connect();
  // Stops in the middle of a header name: the server has begun to read a request but has none to
  // answer.
  asio::write(half, asio::buffer(std::string_view("GET /healthz HTTP/1.1\r\nHo")));
  // Gives the server time to accept the second connection and read the fragment before the
  // shutdown starts.
  std::this_thread::sleep_for(100ms);

  EXPECT_LT(stop_and_time(), 5s);
  EXPECT_TRUE(closed_by_peer(idle));
  EXPECT_TRUE(closed_by_peer(half));
  // Nobody listens any more.
  tcp::socket late(m_client_io);
  boost::system::error_code ec;
  // The overload with an error code is used because failure is the expected result here.
  late.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), m_port), ec);
  EXPECT_TRUE(ec);
}

TEST_F(Server, ShutdownLetsTheExchangeInProgressFinishThenCloses) {
  web::ServerOptions options;
  options.grace = 20s;
  start(options);
  tcp::socket socket = connect();
  // Read before the request is sent; otherwise a quick handler could raise the counter first and
  // the loop below would never end.
  const int before = g_slow_started.load();
  send(socket, verb::get, "/slow");
  while (g_slow_started.load() == before) {
    std::this_thread::sleep_for(5ms);
  }
  // Runs on another thread because stop_and_time blocks, while this one has to read the answer as
  // the shutdown goes on.
  auto stopped = std::async(std::launch::async, [this] { return stop_and_time(); });
  beast::flat_buffer buffer;
  const auto answer = receive(socket, buffer);
  EXPECT_EQ(answer.result(), status::ok);
  EXPECT_EQ(answer.body(), "slow done");
  // The answer itself tells the client that the connection ends, although the request had asked
  // for nothing of the kind.
  EXPECT_FALSE(answer.keep_alive());
  EXPECT_TRUE(closed_by_peer(socket));
  // The wait ends with the exchange, after some 400 ms, and not with the grace period of 20 s.
  EXPECT_LT(stopped.get(), 5s);
}

TEST_F(Server, ShutdownCutsAnOpenStreamWhenTheGracePeriodEnds) {
  web::ServerOptions options;
  options.grace = 500ms;
  start(options);
  tcp::socket socket = connect();
  send(socket, verb::get, "/stream");
  // The header and the first chunk arrive while the stream stays open.
  std::string seen;
  // Reads raw bytes, because a parser reading a full response would wait for the end of a body
  // that has none. The text may arrive in several pieces, so it is collected until the chunk and
  // its closing CRLF are there.
  while (seen.find("first\r\n") == std::string::npos) {
    std::array<char, 512> chunk{};
    seen.append(chunk.data(), socket.read_some(asio::buffer(chunk)));
  }
  EXPECT_THAT(seen, ::testing::HasSubstr("Transfer-Encoding: chunked"));
  // Set up before the shutdown, so that the warning logged during it is caught.
  LogCapture logs("gatekit::web=warn");
  const auto took = stop_and_time();
  // The lower bound shows that the stream was given its grace period, the upper one that it was
  // then cut.
  EXPECT_GE(took, 450ms);
  EXPECT_LT(took, 5s);
  EXPECT_TRUE(closed_by_peer(socket));
  EXPECT_EQ(
      logs.only(
          "cancelling the connections still open after the shutdown grace period")["fields"]
                                                                                  ["connections"],
      1);
}

TEST(BindListener, ReportsWhyNoAddressCouldBeBound) {
  asio::io_context io;
  // Stays open to the end of the test, so the port remains in use for the first case.
  tcp::acceptor taken = web::bind_listener(io.get_executor(), "127.0.0.1:0");
  const std::string in_use = fmt::format("127.0.0.1:{}", taken.local_endpoint().port());
  struct Case {
    std::string bind_addr;
    std::string message;
  };
  // An IPv6 address needs brackets before its port, so "::1:8080" fails as syntax while the
  // bracketed form below binds. The .invalid domain is reserved and does not resolve, and 99999
  // exceeds the highest port, 65535.
  for (const auto& c : std::vector<Case>{
           {in_use, "Address already in use"},
           {"no-such-host.invalid:8080", "could not resolve to any address"},
           {"127.0.0.1", "invalid socket address syntax"},
           {"::1:8080", "invalid socket address syntax"},
           {"127.0.0.1:99999", "invalid port value"},
       }) {
    SCOPED_TRACE(c.bind_addr);
    try {
      web::bind_listener(io.get_executor(), c.bind_addr);
      ADD_FAILURE() << "bound";
    } catch (const common::Error& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
  EXPECT_NO_THROW(web::bind_listener(io.get_executor(), "[::1]:0"));
  EXPECT_NO_THROW(web::bind_listener(io.get_executor(), "localhost:0"));
}

// serve() with a whole application state.
class Serve : public ::testing::Test {
 protected:
  // The caller keeps the future, through which an exception from serve() reaches the test. As in
  // the other fixture, the coroutine is spawned before the thread so that run() finds work.
  std::future<void> start(std::shared_ptr<const web::AppState> state, web::ServeOptions options) {
    auto done = asio::co_spawn(
        m_io, web::serve(std::move(state), test_app(), m_trigger.wait(), std::move(options)),
        asio::use_future);
    m_thread = std::thread([this] { m_io.run(); });
    return done;
  }
  ~Serve() override {
    m_trigger.fire();
    // A test may end before start() was called, and joining a thread that was never started
    // throws.
    if (m_thread.joinable()) {
      m_thread.join();
    }
  }

  asio::io_context m_io;
  Trigger m_trigger{m_io};
  std::thread m_thread;
};

TEST_F(Serve, BindsAnnouncesSweepsAtOnceAndStops) {
  gatekit_test::TestState t;
  LogCapture logs("gatekit::web=info,gatekit::db=debug");
  std::promise<std::uint16_t> port;
  web::ServeOptions options;
  // Passes the port from the server thread to the test thread. A promise can be set only once, so
  // a second call of the callback would throw.
  options.on_listening = [&port](const tcp::endpoint& e) { port.set_value(e.port()); };
  auto done = start(t.state, options);
  const std::uint16_t bound = port.get_future().get();
  EXPECT_NE(bound, 0);

  // The sweep gives no signal to wait on, so its log line is polled, for at most 500 times 10 ms,
  // about 5 s.
  for (int i = 0; i < 500 && logs.named("db: sweep found nothing to remove").empty(); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(logs.named("db: sweep found nothing to remove").size(), 1u);
  const auto announced = logs.only("serving MCP web service over HTTP");
  EXPECT_EQ(announced["level"], "INFO");
  // The announcement shows the address as configured, with port 0, and not the port the system
  // picked.
  EXPECT_EQ(announced["fields"]["bind_addr"], "127.0.0.1:0");
  EXPECT_EQ(announced["fields"]["public"], "https://mcp.example.com");

  m_trigger.fire();
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
  EXPECT_NO_THROW(done.get());
}

TEST_F(Serve, ABindFailureStartsNothingAndSaysWhere) {
  gatekit_test::TestState t;
  asio::io_context other;
  // Its io_context is never run, which does not matter: the listening socket holds the port by
  // itself.
  tcp::acceptor taken = web::bind_listener(other.get_executor(), "127.0.0.1:0");
  const std::string bind_addr = fmt::format("127.0.0.1:{}", taken.local_endpoint().port());
  // Takes everything from the test state except the configuration, which now names the occupied
  // port.
  auto state = std::make_shared<const web::AppState>(web::AppState{
      t.state->pool, t.state->crypto,
      web::HttpConfig(bind_addr, "sqlite::memory:", "https://mcp.example.com", std::nullopt),
      t.state->signer, t.state->upstream});
  LogCapture logs;
  auto done = start(state, {});
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
  try {
    done.get();
    ADD_FAILURE() << "served";
  } catch (const common::Error& e) {
    // The chain runs from the outer context, which names the address, to the cause reported by the
    // bind.
    EXPECT_EQ(common::error_chain(e),
              (std::vector<std::string>{"binding HTTP listener on " + bind_addr,
                                        "Address already in use"}));
  }
  // Neither line may appear, so a failed bind has to end serve() before the announcement and the
  // first sweep.
  EXPECT_TRUE(logs.named("serving MCP web service over HTTP").empty());
  EXPECT_TRUE(logs.named("db: sweep found nothing to remove").empty());
}

}  // namespace
