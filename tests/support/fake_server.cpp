/*
 * Runs a scripted HTTP server on a loopback port, with one background thread serving all
 * connections as coroutines. A test registers routes with their answers, points its client at the
 * base URL and then inspects the recorded requests. Each request passes through a single locked
 * step that records it, picks the answer and advances the route; the session then sends that
 * answer, or misbehaves as its mode asks. Unmatched requests and required routes that were never
 * called are collected as problems, and the destructor reports those not already taken.
 */
#include <tix_test/fake_server.hpp>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>

#include <fmt/format.h>
#include <boost/asio.hpp>
#include <boost/asio/experimental/as_tuple.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#ifdef TIX_TEST_WITH_GTEST
#include <gtest/gtest.h>
#endif

namespace tix_test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using asio::ip::tcp;

namespace {

// Makes awaited operations return their error code in a tuple instead of throwing, so a client
// that disconnects ends a loop by a plain check.
constexpr auto k_use_tuple = asio::experimental::as_tuple(asio::use_awaitable);
// Equals 256 MiB, set explicitly because Beast's default limit for request bodies is far smaller
// and would refuse large uploads.
constexpr std::uint64_t k_body_limit = 256ull * 1024 * 1024;

// The four-iterator form of std::equal also compares lengths. The casts matter because
// std::tolower is undefined for negative char values.
bool iequals(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Without a '?', find gives npos and substr returns the whole target.
std::string_view path_of(std::string_view target) {
  return target.substr(0, target.find('?'));
}

// A route naming a query matches the exact target; one without a query matches any query.
bool route_matches(std::string_view route_path, std::string_view target) {
  if (route_path.find('?') != std::string_view::npos) {
    return route_path == target;
  }
  return route_path == path_of(target);
}

bool has_query(std::string_view path) {
  return path.find('?') != std::string_view::npos;
}

// HTTP allows no body with these statuses, so session() leaves out both the body and its length
// for them.
bool bodyless_status(unsigned status) {
  return status < 200 || status == 204 || status == 304;
}

std::string reason_of(unsigned status) {
  auto reason = http::obsolete_reason(static_cast<http::status>(status));
  return reason.empty() ? std::string("Unknown") : std::string(reason);
}

// In a GoogleTest build each problem becomes a non-fatal test failure; elsewhere it is only
// printed.
void report(const std::vector<std::string>& problems) {
  for (const auto& problem : problems) {
#ifdef TIX_TEST_WITH_GTEST
    ADD_FAILURE() << "fake server: " << problem;
#else
    std::fprintf(stderr, "fake server: %s\n", problem.c_str());
#endif
  }
}

}  // namespace

// Sets no Content-Type, because session() adds application/json when an answer names none.
Answer Answer::json(unsigned status, std::string body) {
  Answer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}

Answer Answer::text(unsigned status, std::string body, std::string content_type) {
  Answer a;
  a.status = status;
  a.body = std::move(body);
  a.headers.emplace_back("Content-Type", std::move(content_type));
  return a;
}

// Returns the first match. An absent header and an empty one both give "", and has_header() tells
// them apart.
std::string RecordedRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) {
      return v;
    }
  }
  return "";
}

bool RecordedRequest::has_header(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return iequals(h.first, name); });
}

struct FakeServer::Impl {
  struct Route {
    std::string method;
    std::string path;
    std::vector<Answer> answers;
    bool required = true;
    // Counts the calls so far and may run past the end of answers; take_answer() clamps it.
    std::size_t next = 0;
    bool used = false;
    bool reported = false;  // its absence was handed over by take_problems
  };

  // Data first, so the io_context (and the sessions it still holds) goes before it.
  mutable std::mutex mutex;
  // The mutex guards this and the next three members, since both the io thread and the test's
  // thread use them.
  std::vector<Route> routes;
  std::vector<RecordedRequest> recorded;
  std::vector<std::string> unmatched;  // "METHOD target", not yet handed over
  std::function<void(const RecordedRequest&)> observer;

  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  // Written before the io thread starts and not changed afterwards, so it is read without the
  // lock.
  std::uint16_t port = 0;
  std::uint64_t connections = 0;  // io thread only
  std::thread thread;

  // Records the request and picks its answer; the route's cursor moves on.
  Answer take_answer(RecordedRequest request) {
    Answer answer;
    std::function<void(const RecordedRequest&)> notify;
    {
      std::lock_guard lock(mutex);
      Route* found = nullptr;
      // Routes that name a query are tried first, so "/a?x=1" wins over "/a" for that exact target
      // regardless of the order they were added in.
      for (auto& r : routes) {
        if (r.method == request.method && has_query(r.path) &&
            route_matches(r.path, request.target)) {
          found = &r;
          break;
        }
      }
      if (found == nullptr) {
        for (auto& r : routes) {
          if (r.method == request.method && !has_query(r.path) &&
              route_matches(r.path, request.target)) {
            found = &r;
            break;
          }
        }
      }
      if (found != nullptr) {
        found->used = true;
        // The last answer repeats: with two answers, successive calls use indexes 0, 1, 1 and so
        // on.
        answer = found->answers[std::min(found->next, found->answers.size() - 1)];
        ++found->next;
      } else {
        // Must be set before the request is copied into recorded, so that the stored copy shows
        // the miss too.
        request.matched = false;
        unmatched.push_back(request.method + " " + request.target);
        answer = Answer::text(404, "no route");
      }
      recorded.push_back(request);
      // The observer is copied here and called after the lock is released, so it can call
      // requests() or add routes without deadlocking. It runs on the io thread before the answer
      // goes out, so blocking in it holds up every connection.
      notify = observer;
    }
    if (notify) {
      notify(request);
    }
    return answer;
  }

  // Caller holds the mutex.
  std::vector<std::string> problems() const {
    std::vector<std::string> out;
    for (const auto& u : unmatched) {
      out.push_back("unmatched request: " + u);
    }
    for (const auto& r : routes) {
      // Routes added through allow() are not required and so never count as a problem here.
      if (r.required && !r.used && !r.reported) {
        out.push_back("route never called: " + r.method + " " + r.path);
      }
    }
    return out;
  }

  void add_route(std::string method, std::string path, std::vector<Answer> answers, bool required) {
    // An empty list would make size() - 1 wrap around in take_answer().
    if (answers.empty()) {
      throw std::invalid_argument("a FakeServer route needs at least one answer");
    }
    std::lock_guard lock(mutex);
    for (auto& r : routes) {
      // Registering the same method and path again replaces the script and starts it over, so the
      // route must be called again to count as used.
      if (r.method == method && r.path == path) {
        r.answers = std::move(answers);
        r.required = required;
        r.next = 0;
        r.used = false;
        r.reported = false;
        return;
      }
    }
    routes.push_back({std::move(method), std::move(path), std::move(answers), required});
  }

  // Suspends only the calling coroutine; other connections go on being served by the same thread.
  asio::awaitable<void> wait(std::chrono::milliseconds d) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_after(d);
    co_await timer.async_wait(k_use_tuple);
  }

  // Serves one connection, request after request, until an error, a closing mode or a request
  // without keep-alive ends it.
  asio::awaitable<void> session(tcp::socket socket, std::uint64_t connection) {
    // Lives outside the loop because a read may take in bytes of the next request, which must be
    // kept for the next round. The parser, in contrast, serves a single message and is made anew.
    beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(k_body_limit);
      auto [ec, n] = co_await http::async_read(socket, buffer, parser, k_use_tuple);
      (void)n;
      if (ec) {
        break;
      }
      auto& req = parser.get();
      RecordedRequest rec;
      rec.method = std::string(req.method_string());
      rec.target = std::string(req.target());
      for (const auto& field : req) {
        rec.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      rec.body = req.body();
      rec.at = std::chrono::steady_clock::now();
      rec.connection = connection;
      const bool keep_alive = req.keep_alive();
      const unsigned version = req.version();
      Answer answer = take_answer(std::move(rec));

      // A stalling answer is left out here because it spends its delay later, in the middle of the
      // body.
      if (answer.mode != Answer::Mode::StallInBody && answer.delay.count() > 0) {
        co_await wait(answer.delay);
      }
      if (answer.mode == Answer::Mode::CloseWithoutAnswer) {
        break;
      }
      // Announces the full length but sends half: a 10-byte body gives Content-Length 10 and 5
      // bytes, then the delay, then the close. The head is written by hand because the normal
      // writer would send a complete message.
      if (answer.mode == Answer::Mode::StallInBody) {
        std::string head =
            fmt::format("HTTP/1.1 {} {}\r\n", answer.status, reason_of(answer.status));
        bool typed = false;
        for (const auto& [k, v] : answer.headers) {
          typed = typed || iequals(k, "Content-Type");
          head += fmt::format("{}: {}\r\n", k, v);
        }
        if (!typed) {
          head += "Content-Type: application/json\r\n";
        }
        head += fmt::format("Content-Length: {}\r\n\r\n", answer.body.size());
        head += answer.body.substr(0, answer.body.size() / 2);
        auto [wec, wn] = co_await asio::async_write(socket, asio::buffer(head), k_use_tuple);
        (void)wn;
        if (!wec) {
          co_await wait(answer.delay);
        }
        break;
      }

      // With no Content-Length, the client can only take the close as the end of the body. The
      // chunk is repeated until a write fails, normally because the client has gone away.
      if (answer.mode == Answer::Mode::EndlessBody) {
        std::string head =
            fmt::format("HTTP/1.1 {} {}\r\n", answer.status, reason_of(answer.status));
        bool typed = false;
        for (const auto& [k, v] : answer.headers) {
          typed = typed || iequals(k, "Content-Type");
          head += fmt::format("{}: {}\r\n", k, v);
        }
        if (!typed) {
          head += "Content-Type: application/json\r\n";
        }
        head += "Connection: close\r\n\r\n";
        // An empty chunk would send nothing, so a 64 KiB filler takes its place.
        const std::string chunk = answer.body.empty() ? std::string(64 * 1024, 'x') : answer.body;
        auto [wec, wn] = co_await asio::async_write(socket, asio::buffer(head), k_use_tuple);
        (void)wn;
        while (!wec) {
          std::tie(wec, wn) = co_await asio::async_write(socket, asio::buffer(chunk), k_use_tuple);
        }
        break;
      }

      http::response<http::string_body> res{static_cast<http::status>(answer.status), version};
      bool typed = false;
      for (const auto& [k, v] : answer.headers) {
        typed = typed || iequals(k, "Content-Type");
        res.insert(k, v);
      }
      if (!typed) {
        res.set(http::field::content_type, "application/json");
      }
      if (!bodyless_status(answer.status)) {
        res.body() = answer.body;
        res.content_length(answer.body.size());
      }
      res.keep_alive(keep_alive);
      auto [wec, wn] = co_await http::async_write(socket, res, k_use_tuple);
      (void)wn;
      if (wec || !keep_alive) {
        break;
      }
    }
    // The peer may already have closed the connection, so errors from shutting down are expected
    // and dropped.
    beast::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      auto [ec, socket] = co_await acceptor.async_accept(k_use_tuple);
      if (ec) {
        // Only an aborted accept or a closed acceptor ends the loop; after another error it goes
        // on accepting.
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) {
          co_return;
        }
        continue;
      }
      // Numbers start at 1, so a test can compare RecordedRequest::connection to see whether a
      // client reused its connection.
      asio::co_spawn(io, session(std::move(socket), ++connections), asio::detached);
    }
  }
};

FakeServer::FakeServer() : m_impl(std::make_unique<Impl>()) {
  auto& impl = *m_impl;
  // Port 0 lets the system pick a free one, which is read back after the bind.
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl.acceptor.open(endpoint.protocol());
  impl.acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl.acceptor.bind(endpoint);
  impl.acceptor.listen();
  impl.port = impl.acceptor.local_endpoint().port();
  // Spawned before the thread starts, because run() returns at once when there is no work. The
  // socket is already listening by then, so a client may connect as soon as the constructor
  // returns.
  asio::co_spawn(impl.io, impl.accept_loop(), asio::detached);
  impl.thread = std::thread([&impl] { impl.io.run(); });
}

FakeServer::~FakeServer() {
  // The order matters: stop the loop, join the thread, then report, so no request can be recorded
  // after the problems are collected.
  m_impl->io.stop();
  if (m_impl->thread.joinable()) {
    m_impl->thread.join();
  }
  report(take_problems());
}

std::uint16_t FakeServer::port() const {
  return m_impl->port;
}

std::string FakeServer::base_url() const {
  return fmt::format("http://127.0.0.1:{}", m_impl->port);
}

void FakeServer::on(std::string method, std::string path, std::vector<Answer> answers) {
  m_impl->add_route(std::move(method), std::move(path), std::move(answers), true);
}

void FakeServer::allow(std::string method, std::string path, std::vector<Answer> answers) {
  m_impl->add_route(std::move(method), std::move(path), std::move(answers), false);
}

std::vector<RecordedRequest> FakeServer::requests() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->recorded;
}

// The path follows the route rule: "/a" also finds "/a?x=1", while a path with a query finds only
// that exact target.
std::vector<RecordedRequest> FakeServer::requests_to(std::string_view method,
                                                     std::string_view path) const {
  std::lock_guard lock(m_impl->mutex);
  std::vector<RecordedRequest> out;
  for (const auto& r : m_impl->recorded) {
    if (r.method == method && route_matches(path, r.target)) {
      out.push_back(r);
    }
  }
  return out;
}

// Unlike problems(), this also lists optional routes and those already reported.
std::vector<std::string> FakeServer::unused_routes() const {
  std::lock_guard lock(m_impl->mutex);
  std::vector<std::string> out;
  for (const auto& r : m_impl->routes) {
    if (!r.used) {
      out.push_back(r.method + " " + r.path);
    }
  }
  return out;
}

// Forgets the recorded requests only; route cursors, used marks and unmatched entries stay.
void FakeServer::clear_requests() {
  std::lock_guard lock(m_impl->mutex);
  m_impl->recorded.clear();
}

std::vector<std::string> FakeServer::problems() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->problems();
}

// Hands each problem over once: unmatched entries are cleared and unused routes are marked as
// reported. A test that expects a problem can take it here, and the destructor will not report it
// again.
std::vector<std::string> FakeServer::take_problems() {
  std::lock_guard lock(m_impl->mutex);
  auto out = m_impl->problems();
  m_impl->unmatched.clear();
  for (auto& r : m_impl->routes) {
    if (!r.used) {
      r.reported = true;
    }
  }
  return out;
}

// Replaces the earlier observer; a request already being handled may still call the old one, since
// take_answer() works on a copy.
void FakeServer::on_request(std::function<void(const RecordedRequest&)> observer) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->observer = std::move(observer);
}

}  // namespace tix_test
