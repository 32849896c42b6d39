#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 (ephemeral port) standing in for YouTrack, or for
// any other HTTP peer (the self-update registry). Runs its own thread; usable in-process from
// tests and, through fake_youtrack_main.cpp, as a standalone process.
//
// Routes match method + path, and the query too when the route names one ("/api/issues?$top=1"
// matches only that exact query; "/api/issues" matches any query; a route with a query wins over
// one without). Each route answers with its scripted answers in order; the last answer repeats.
// Every request is recorded. Connections are kept alive while the client asks so.
//
// The server is strict, like a mock registry: a request that matches no route is answered 404
// with body "no route", recorded as unmatched and reported as a problem; so is a route scripted
// with `on` that was never called. Routes a test permits but does not require are scripted with
// `allow`. Problems left when the server is destroyed fail the running GoogleTest test (without
// GoogleTest they are written to standard error); `take_problems` hands them over earlier.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tix_test {

struct Answer {
  enum class Mode {
    Normal,              // status line, headers, body
    CloseWithoutAnswer,  // accept the request, then close the connection
    StallInBody,         // send headers and half the body (of at least 2 bytes), stall until
                         // `delay` passes, then close the connection
    EndlessBody,         // send headers without a length, then `body` (64 KiB of "x" when
                         // empty) again and again until the client goes away
  };
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type defaults to JSON
  std::string body;
  std::chrono::milliseconds delay{0};  // before the status line (or the stall length)
  Mode mode = Mode::Normal;

  static Answer json(unsigned status, std::string body);
  static Answer text(unsigned status, std::string body, std::string content_type = "text/plain");
};

struct RecordedRequest {
  std::string method;
  std::string target;  // raw request target, byte for byte (path and query)
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;
  bool matched = true;
  std::chrono::steady_clock::time_point at;
  std::uint64_t connection = 0;  // which accepted connection carried it, counting from 1

  // First header of that name (case-insensitive), or "" when absent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

class FakeServer {
 public:
  FakeServer();  // starts listening at once
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  std::uint16_t port() const;
  std::string base_url() const;  // "http://127.0.0.1:<port>"

  // Adds (or replaces) a route that must be called at least once. `path` may carry a query, see
  // above. `answers` must not be empty.
  void on(std::string method, std::string path, std::vector<Answer> answers);
  void on(std::string method, std::string path, Answer answer) {
    on(std::move(method), std::move(path), std::vector<Answer>{std::move(answer)});
  }
  // Adds (or replaces) a route that may go uncalled.
  void allow(std::string method, std::string path, std::vector<Answer> answers);
  void allow(std::string method, std::string path, Answer answer) {
    allow(std::move(method), std::move(path), std::vector<Answer>{std::move(answer)});
  }

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests_to(std::string_view method, std::string_view path) const;
  std::vector<std::string> unused_routes() const;  // "METHOD path" of routes never called
  void clear_requests();  // forgets the recorded requests, not the problems they caused

  // "unmatched request: METHOD target" per unmatched request, in arrival order, then "route never
  // called: METHOD path" per required route not called yet.
  std::vector<std::string> problems() const;
  // The problems as above; they count as reported, so teardown does not report them again.
  std::vector<std::string> take_problems();

  // Called on the server's thread with each request as soon as it is recorded (before it is
  // answered). Used by the standalone server to write its record file.
  void on_request(std::function<void(const RecordedRequest&)> observer);

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace tix_test
