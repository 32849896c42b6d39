/*
 * Tests the scripted HTTP server in-process and as the standalone fake_youtrack program.
 * Connection is a small blocking client that sends requests over one socket, so tests can tell
 * reuse of a connection from a new one. Each test scripts routes, sends requests, then compares
 * the replies with what the server recorded and reports as problems. Since problems left at
 * teardown fail the running test, tests that cause some on purpose take them first or expect the
 * failure. The process tests find the program through TIX_BUILD_DIR and talk to it through its
 * pipes, its port and its record file.
 */
#include <tix_test/env.hpp>
#include <tix_test/fake_server.hpp>
#include <tix_test/process.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using asio::ip::tcp;
using tix_test::Answer;
using tix_test::FakeServer;

// The parts of a response the tests compare, copied out so that they outlive the Beast message.
struct Reply {
  unsigned status = 0;
  std::string body;
  std::string content_type;
};

// One connection to the server; several requests may go over it.
class Connection {
 public:
  explicit Connection(std::uint16_t port) : m_socket(m_io) {
    m_socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  }

  // Sends one HTTP/1.1 request and blocks for its response; a network error throws and so fails
  // the test. Host is set first and the extra headers are inserted after it in the order given,
  // which the tests on recorded headers rely on. insert() keeps repeated names, where set() would
  // replace them.
  Reply send(http::verb method, std::string target, std::string body = "",
             std::vector<std::pair<std::string, std::string>> headers = {}) {
    http::request<http::string_body> req{method, target, 11};
    req.set(http::field::host, "127.0.0.1");
    for (const auto& [k, v] : headers) {
      req.insert(k, v);
    }
    req.body() = std::move(body);
    // Sets Content-Length from the body, so it must come after the body is assigned.
    req.prepare_payload();
    http::write(m_socket, req);
    http::response<http::string_body> res;
    http::read(m_socket, m_buffer, res);
    return {res.result_int(), res.body(), std::string(res[http::field::content_type])};
  }

  // Like send() with GET, but returns the error of the read instead of throwing. An error code
  // converts to true when something failed, so callers can pass it to EXPECT_TRUE.
  beast::error_code send_expecting_failure(std::string target) {
    http::request<http::string_body> req{http::verb::get, target, 11};
    req.set(http::field::host, "127.0.0.1");
    http::write(m_socket, req);
    http::response<http::string_body> res;
    beast::error_code ec;
    http::read(m_socket, m_buffer, res, ec);
    return ec;
  }

 private:
  // Declared before the socket that is built on it, since members are constructed in this order
  // and destroyed in reverse. It is never run, because the calls here are synchronous.
  asio::io_context m_io;
  tcp::socket m_socket;
  // Kept between requests: a read may take in bytes beyond the current response, and the next read
  // must start with them.
  beast::flat_buffer m_buffer;
};

TEST(FakeServer, AnswersInOrderRepeatsTheLastAndRecordsRequestsVerbatim) {
  FakeServer server;
  // Two answers for three requests: 503 "first", then 200 "second", then "second" again because
  // the last one repeats.
  server.on("GET", "/api/issues",
            {Answer::json(503, "first"), Answer::text(200, "second", "text/html")});
  Connection conn(server.port());

  auto a = conn.send(http::verb::get, "/api/issues?fields=id%2Cname&$top=1", "",
                     {{"Authorization", "Bearer x"}, {"accept", "*/*"}});
  auto b = conn.send(http::verb::get, "/api/issues");
  auto c = conn.send(http::verb::get, "/api/issues");

  EXPECT_EQ(a.status, 503u);
  EXPECT_EQ(a.body, "first");
  EXPECT_EQ(a.content_type, "application/json");
  EXPECT_EQ(b.status, 200u);
  EXPECT_EQ(b.content_type, "text/html");
  EXPECT_EQ(c.body, "second");

  auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 3u);
  // The recorded target keeps its %2C undecoded and its query in place, although the route names
  // just the path.
  EXPECT_EQ(recorded[0].target, "/api/issues?fields=id%2Cname&$top=1");
  // Lookup ignores case: the header was sent as "Authorization", and "Accept" below was sent as
  // "accept".
  EXPECT_EQ(recorded[0].header("AUTHORIZATION"), "Bearer x");
  EXPECT_TRUE(recorded[0].has_header("Accept"));
  EXPECT_FALSE(recorded[0].has_header("User-Agent"));
  ASSERT_GE(recorded[0].headers.size(), 3u);
  // The stored names keep the spelling and order in which they were sent, Host first.
  EXPECT_EQ(recorded[0].headers[0].first, "Host");
  EXPECT_EQ(recorded[0].headers[1].first, "Authorization");
  EXPECT_EQ(recorded[0].headers[2].first, "accept");
  EXPECT_TRUE(recorded[0].matched);
  // Equal times are allowed, as two requests may fall on the same clock reading.
  EXPECT_LE(recorded[0].at, recorded[2].at);
  // All three requests went over `conn`, the first accepted connection; the temporary client below
  // opens the second.
  EXPECT_EQ(recorded[0].connection, 1u);
  EXPECT_EQ(recorded[2].connection, 1u);
  Connection(server.port()).send(http::verb::get, "/api/issues");
  EXPECT_EQ(server.requests().back().connection, 2u);
  EXPECT_TRUE(server.unused_routes().empty());
}

TEST(FakeServer, UnmatchedRequestsGet404AndUnusedRoutesAreListed) {
  FakeServer server;
  server.on("POST", "/api/commands", Answer::json(200, "{}"));
  server.on("GET", "/api/users/me", Answer::json(200, "{}"));
  server.allow("GET", "/api/optional", Answer::json(200, "{}"));
  Connection conn(server.port());

  auto reply = conn.send(http::verb::post, "/api/nothing?x=1", R"({"a":1})");
  // The path is scripted, but for POST, so the GET matches nothing and POST /api/commands still
  // counts as never called.
  auto wrong_method = conn.send(http::verb::get, "/api/commands");
  auto used = conn.send(http::verb::get, "/api/users/me");

  EXPECT_EQ(reply.status, 404u);
  EXPECT_EQ(reply.body, "no route");
  EXPECT_EQ(wrong_method.status, 404u);
  EXPECT_EQ(used.status, 200u);
  auto recorded = server.requests();
  ASSERT_EQ(recorded.size(), 3u);
  EXPECT_FALSE(recorded[0].matched);
  EXPECT_EQ(recorded[0].body, R"({"a":1})");
  EXPECT_FALSE(recorded[1].matched);
  EXPECT_TRUE(recorded[2].matched);
  // The optional route is listed here too, while problems() below leaves it out.
  EXPECT_THAT(server.unused_routes(),
              testing::ElementsAre("POST /api/commands", "GET /api/optional"));
  server.clear_requests();
  EXPECT_TRUE(server.requests().empty());

  // Clearing the record keeps the problems; taking them hands them over once.
  const auto expected = testing::ElementsAre("unmatched request: POST /api/nothing?x=1",
                                             "unmatched request: GET /api/commands",
                                             "route never called: POST /api/commands");
  EXPECT_THAT(server.problems(), expected);
  EXPECT_THAT(server.take_problems(), expected);
  // Having been taken, the problems no longer fail this test when the server is destroyed.
  EXPECT_THAT(server.problems(), testing::IsEmpty());
}

// The latest call for a method and path decides whether the route is required. The first route
// ends as optional and the second as required, so a single problem is reported although neither
// was called.
TEST(FakeServer, ReplacingARouteMakesItRequiredOrOptionalAnew) {
  FakeServer server;
  server.on("GET", "/required-then-optional", Answer::json(200, "1"));
  server.allow("GET", "/required-then-optional", Answer::json(200, "2"));
  server.allow("GET", "/optional-then-required", Answer::json(200, "3"));
  server.on("GET", "/optional-then-required", Answer::json(200, "4"));
  EXPECT_THAT(server.take_problems(),
              testing::ElementsAre("route never called: GET /optional-then-required"));

  // A reported route that is scripted again must be called again.
  server.on("GET", "/optional-then-required", Answer::json(200, "5"));
  // Taking the problems marked the earlier route as reported; scripting it again clears that mark.
  EXPECT_THAT(server.problems(),
              testing::ElementsAre("route never called: GET /optional-then-required"));
  EXPECT_EQ(Connection(server.port()).send(http::verb::get, "/optional-then-required").body, "5");
  EXPECT_THAT(server.problems(), testing::IsEmpty());
}

// What a test sees when it leaves problems behind: one failure per problem, at teardown.
TEST(FakeServer, TeardownFailsTheTestForEachProblemLeft) {
  // The server lives inside the braces so that its destructor, which reports the problem, runs
  // while the macro is catching failures. The macro expects exactly one failure containing the
  // given text.
  EXPECT_NONFATAL_FAILURE(
      {
        FakeServer server;
        server.on("GET", "/api/never", Answer::json(200, "{}"));
      },
      "fake server: route never called: GET /api/never");
  // No route is scripted here, so the one failure comes from the request itself, named with its
  // full query.
  EXPECT_NONFATAL_FAILURE(
      {
        FakeServer server;
        Connection(server.port()).send(http::verb::delete_, "/api/issues/1?fields=id");
      },
      "fake server: unmatched request: DELETE /api/issues/1?fields=id");
  // Routes that were called, optional routes and handed-over problems fail nothing.
  FakeServer server;
  // /a is called, /b is optional and left uncalled, and /c has no route. That makes one problem,
  // and taking it leaves teardown nothing to report.
  server.on("GET", "/a", Answer::json(200, "{}"));
  server.allow("GET", "/b", Answer::json(200, "{}"));
  Connection(server.port()).send(http::verb::get, "/a");
  Connection(server.port()).send(http::verb::get, "/c");
  EXPECT_EQ(server.take_problems().size(), 1u);
}

// A request target and the body that tells which of the two routes answered, or "no route" for
// neither.
struct QueryCase {
  std::string target;
  std::string expected_body;
};

class FakeServerQueryMatching : public testing::TestWithParam<QueryCase> {};

TEST_P(FakeServerQueryMatching, RouteWithQueryWinsOnlyForThatExactQuery) {
  FakeServer server;
  // Both routes are optional, since each case leaves at least one of them uncalled and that must
  // not count as a problem.
  server.allow("GET", "/api/issues", Answer::json(200, "any"));
  server.allow("GET", "/api/issues?$top=1", Answer::json(200, "exact"));
  Connection conn(server.port());
  auto reply = conn.send(http::verb::get, GetParam().target);
  EXPECT_EQ(reply.body, GetParam().expected_body);
  const bool unmatched = GetParam().expected_body == "no route";
  // A path without a query also finds requests that had one: "/api/issues?$top=1" counts here,
  // while "/api/issues/" and "/api/issuesx?$top=1" do not.
  EXPECT_EQ(server.requests_to("GET", "/api/issues").size(), unmatched ? 0u : 1u);
  EXPECT_EQ(server.take_problems().size(), unmatched ? 1u : 0u);
}

// The last two targets show that the path is compared as a whole: neither a trailing slash nor a
// longer name passes for "/api/issues".
INSTANTIATE_TEST_SUITE_P(Targets, FakeServerQueryMatching,
                         testing::Values(QueryCase{"/api/issues?$top=1", "exact"},
                                         QueryCase{"/api/issues?$top=2", "any"},
                                         QueryCase{"/api/issues", "any"},
                                         QueryCase{"/api/issues/", "no route"},
                                         QueryCase{"/api/issuesx?$top=1", "no route"}));

TEST(FakeServer, ReplacingARouteRestartsItsAnswers) {
  FakeServer server;
  server.on("GET", "/a", {Answer::json(200, "1"), Answer::json(200, "2")});
  Connection conn(server.port());
  EXPECT_EQ(conn.send(http::verb::get, "/a").body, "1");
  // Replaced after one of its two answers was used, on a connection that stays open. The next
  // reply must be "new", neither the leftover "2" nor a repeat of "1".
  server.on("GET", "/a", Answer::json(201, "new"));
  auto reply = conn.send(http::verb::get, "/a");
  EXPECT_EQ(reply.status, 201u);
  EXPECT_EQ(reply.body, "new");
}

// Each request gets its own connection, because the server closes it in both modes. For /stall it
// sends half of the ten bytes, waits 1 ms and closes, so the client's read ends in the middle of
// the body.
TEST(FakeServer, BrokenAnswersEndTheConnection) {
  FakeServer server;
  server.on("GET", "/close", Answer{.mode = Answer::Mode::CloseWithoutAnswer});
  server.on("GET", "/stall",
            Answer{.status = 200,
                   .body = "0123456789",
                   .delay = std::chrono::milliseconds(1),
                   .mode = Answer::Mode::StallInBody});
  EXPECT_TRUE(Connection(server.port()).send_expecting_failure("/close"));
  EXPECT_TRUE(Connection(server.port()).send_expecting_failure("/stall"));
  // Requests are recorded before they are answered, so broken answers do not keep them out of the
  // list.
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(FakeServer, RefusesARouteWithoutAnswers) {
  FakeServer server;
  // Naming the vector type selects the overload that takes a list of answers, not the one for a
  // single answer.
  EXPECT_THROW(server.on("GET", "/a", std::vector<Answer>{}), std::invalid_argument);
  EXPECT_THROW(server.allow("GET", "/a", std::vector<Answer>{}), std::invalid_argument);
  // A refused route must leave no trace; had the first one been added as required, it would be
  // listed here as never called.
  EXPECT_THAT(server.problems(), testing::IsEmpty());
}

// The standalone server: routes from a file, PORT on stdout, a record file, exit when stdin ends.
TEST(FakeYoutrackProcess, ServesRoutesRecordsAndExitsWhenStdinCloses) {
  const char* build_dir = std::getenv("TIX_BUILD_DIR");
  // Stops the test here when the variable is unset, before a std::string is built from a null
  // pointer below.
  ASSERT_NE(build_dir, nullptr);
  // Declared before the child, so it is destroyed after it: the directory is still there as long
  // as the child may be writing its record.
  const tix_test::TempDir scratch("fake_youtrack_test");
  const auto& dir = scratch.path();
  auto routes = dir / "routes.json";
  auto record = dir / "record.jsonl";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the child starts. The body is a JSON object, not a string, and is therefore sent as compact
  // text: {"login":"me"}.
  std::ofstream(routes) << R"([{"method": "GET", "path": "/api/users/me",
      "answers": [{"status": 200, "body": {"login": "me"}, "headers": {"X-Extra": "1"}}]}])";

  tix_test::Process child({std::string(build_dir) + "/fake_youtrack", "--routes", routes.string(),
                           "--record", record.string()});
  // Blocks until the child is listening, so the connection below cannot come too early. If no line
  // arrives, the empty string fails the next check.
  const std::string line = child.read_line().value_or("");
  // rfind with position 0 tests for a prefix. The number starts at index 5, after "PORT ".
  ASSERT_EQ(line.rfind("PORT ", 0), 0u) << line;
  auto port = static_cast<std::uint16_t>(std::stoi(line.substr(5)));

  auto reply = Connection(port).send(http::verb::get, "/api/users/me?fields=login");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.body, R"({"login":"me"})");

  // The child's reader thread sees the end of its input and sends its own process SIGTERM. The
  // main thread takes that with sigwait and returns normally, which is why signal is 0 and status
  // is 0 below.
  child.close_input();
  const auto ended = child.wait();
  EXPECT_FALSE(ended.timed_out);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.status, 0) << ended.err;

  std::ifstream in(record);
  std::string first;
  // One request gives one line, written by the child before it answered.
  ASSERT_TRUE(std::getline(in, first));
  auto j = nlohmann::ordered_json::parse(first);
  EXPECT_EQ(j["method"], "GET");
  EXPECT_EQ(j["target"], "/api/users/me?fields=login");
  EXPECT_EQ(j["matched"], true);
  // Headers are stored as an array of [name, value] pairs to keep their order, so [0][0] is the
  // name of the first one.
  EXPECT_EQ(j["headers"][0][0], "Host");
}

// A test driving the standalone server sees its problems in the record and the exit status.
TEST(FakeYoutrackProcess, ExitsWithStatus1NamingUnmatchedRequestsAndUncalledRoutes) {
  const char* build_dir = std::getenv("TIX_BUILD_DIR");
  ASSERT_NE(build_dir, nullptr);
  const tix_test::TempDir scratch("fake_youtrack_test");
  const auto& dir = scratch.path();
  auto routes = dir / "routes.json";
  auto record = dir / "record.jsonl";
  // Of these two routes neither is called, but just the required one should show up as a problem.
  std::ofstream(routes) << R"([
      {"method": "GET", "path": "/api/required", "answers": [{"status": 200}]},
      {"method": "GET", "path": "/api/optional", "optional": true, "answers": [{"status": 200}]}])";

  tix_test::Process child({std::string(build_dir) + "/fake_youtrack", "--routes", routes.string(),
                           "--record", record.string()});
  const std::string line = child.read_line().value_or("");
  ASSERT_EQ(line.rfind("PORT ", 0), 0u) << line;
  auto port = static_cast<std::uint16_t>(std::stoi(line.substr(5)));
  // The request fits neither route, which gives the 404 and the first of the two problems.
  EXPECT_EQ(Connection(port).send(http::verb::get, "/api/other?x=1").status, 404u);

  child.close_input();
  const auto ended = child.wait();
  EXPECT_FALSE(ended.timed_out);
  EXPECT_EQ(ended.status, 1);
  // Compares the whole of standard error: unmatched requests come before uncalled routes, and the
  // optional route is absent.
  EXPECT_EQ(ended.err,
            "fake_youtrack: unmatched request: GET /api/other?x=1\n"
            "fake_youtrack: route never called: GET /api/required\n");
  std::ifstream in(record);
  std::string first;
  ASSERT_TRUE(std::getline(in, first));
  // An unmatched request is recorded as well, with its flag set to false.
  EXPECT_EQ(nlohmann::ordered_json::parse(first)["matched"], false);
}

}  // namespace
