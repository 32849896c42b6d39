// MCP over streamable HTTP, in process: the transport's refusals, sessions and their binding to
// the caller that opened them, answers as JSON and as event streams, the session's own stream,
// and sessions ended by the client or by idleness.

#include <tixhub/mcp/http.hpp>

#include <atomic>
#include <regex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/http/field.hpp>

#include "mcp_fake_handler.hpp"

namespace asio = boost::asio;
namespace http = boost::beast::http;
using namespace std::chrono_literals;
using mcp_test::FakeHandler;
using tixhub::mcp::HttpAnswer;
using tixhub::mcp::HttpCaller;
using tixhub::mcp::HttpOptions;
using tixhub::mcp::HttpTransport;
using tixhub::mcp::Json;

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;
using Request = http::request<http::string_body>;

// The two initialize messages differ only in the version they ask for, and tests choose between
// them for its effect on event streams: after this one a stream is expected to begin with a
// priming event, after the older one it is not.
const std::string k_init_2025_11 =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25",)"
    R"("capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";
const std::string k_init_2025_06 =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
    R"("capabilities":{},"clientInfo":{"name":"t","version":"1"}}})";

// What a client saw of one exchange: the head, the body, and each piece of an event stream.
struct Seen {
  unsigned status = 0;
  std::map<std::string, std::string> headers;
  std::string body;
  std::vector<std::string> pieces;
  bool streamed = false;

  Json json() const { return Json::parse(body); }
  // An absent header reads as an empty string, which is how the tests check that no session id was
  // sent. The lookup is case-sensitive, so the name must be spelled as the transport writes it.
  std::string header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

// Headers are applied in order and each replaces an earlier one of the same name, so a case can
// override the default Host or an Accept that came from post_headers(). An empty value removes the
// header instead.
Request request(http::verb method, Headers headers, std::string body = {}) {
  Request r(method, "/mcp", 11);
  r.set(http::field::host, "127.0.0.1:8080");
  for (const auto& [name, value] : headers) {
    if (value.empty()) {
      r.erase(name);
    } else {
      r.set(name, value);
    }
  }
  r.body() = std::move(body);
  // Derives the length header from the body, so it must come after the body is in place.
  r.prepare_payload();
  return r;
}

Headers post_headers(Headers extra = {}) {
  Headers headers = {{"Content-Type", "application/json"},
                     {"Accept", "application/json, text/event-stream"}};
  headers.insert(headers.end(), extra.begin(), extra.end());
  return headers;
}

// The request and caller are taken by value so that they live in the coroutine's frame; the
// transport is held by reference and must outlive the exchange. Reading stops at the end of the
// stream or at max_pieces, whichever comes first, so a stream that only sends keep-alives cannot
// hold a test forever.
asio::awaitable<Seen> exchange(HttpTransport& transport, Request r, HttpCaller caller,
                               std::size_t max_pieces) {
  HttpAnswer answer = co_await transport.handle(r, std::move(caller));
  Seen seen;
  seen.status = answer.message.result_int();
  for (const auto& field : answer.message) {
    seen.headers[std::string(field.name_string())] = std::string(field.value());
  }
  seen.body = answer.message.body();
  if (answer.stream) {
    seen.streamed = true;
    while (seen.pieces.size() < max_pieces) {
      auto piece = co_await answer.stream->next();
      if (!piece) {
        break;
      }
      seen.pieces.push_back(std::move(*piece));
    }
  }
  co_return seen;
}

// The factory given to the transport makes a FakeHandler whenever it is called and notes its
// address, so a test can reach the handler behind a session it opened.
class HttpTransportTest : public ::testing::Test {
 public:
  explicit HttpTransportTest(HttpOptions options = test_options())
      : transport(
            [this] {
              auto handler = std::make_unique<FakeHandler>();
              std::lock_guard lock(m_mutex);
              // Only the address is kept; ownership leaves with the returned unique_ptr, so an
              // entry must not be used once the transport has dropped that handler.
              handlers.push_back(handler.get());
              return handler;
            },
            std::move(options)) {}

  static HttpOptions test_options() {
    HttpOptions options;
    options.allowed_hosts = {"localhost", "127.0.0.1", "::1", "mcp.example.com"};
    // The entry carries a path while an Origin header has none; a test below expects the bare
    // scheme and host to be admitted.
    options.allowed_origins = {"https://mcp.example.com/base"};
    options.keep_alive = 30ms;
    return options;
  }

  // Runs one exchange on an io_context of its own, on the calling thread, and returns when the
  // exchange is over. A second thread can therefore send while the first is blocked in a long
  // call. An exception thrown in the coroutine comes out of get().
  Seen send(http::verb method, Headers headers, std::string body = {},
            std::string owner = "owner-1", std::size_t max_pieces = 16, std::any extra = {}) {
    asio::io_context io;
    auto done =
        asio::co_spawn(io,
                       exchange(transport, request(method, std::move(headers), std::move(body)),
                                HttpCaller{std::move(owner), std::move(extra)}, max_pieces),
                       asio::use_future);
    io.run();
    return done.get();
  }
  Seen post(std::string body, Headers extra = {}, std::string owner = "owner-1") {
    return send(http::verb::post, post_headers(std::move(extra)), std::move(body),
                std::move(owner));
  }
  // A new session; its id.
  std::string open(const std::string& init = k_init_2025_11, std::string owner = "owner-1") {
    const Seen seen = post(init, {}, std::move(owner));
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void; after a failure
    // the test goes on with whatever id came back.
    EXPECT_EQ(seen.status, 200u) << seen.body;
    return seen.header("Mcp-Session-Id");
  }
  // The arguments are pasted in as JSON text, so they must be valid JSON by themselves. The
  // request goes out as owner-1 and so suits only sessions opened by that owner.
  Seen call(const std::string& session, const std::string& name, const std::string& arguments,
            Headers extra = {}) {
    extra.emplace_back("Mcp-Session-Id", session);
    return post(R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":")" + name +
                    R"(","arguments":)" + arguments + "}}",
                std::move(extra));
  }
  // Handlers are numbered in the order the factory made them, so 0 belongs to the first session a
  // test opens. An index not made yet throws from at(). The lock protects the lookup, not later
  // use of the reference.
  FakeHandler& handler(std::size_t i) {
    std::lock_guard lock(m_mutex);
    return *handlers.at(i);
  }

  std::mutex m_mutex;
  std::vector<FakeHandler*> handlers;
  // Declared last so that it is destroyed first: its factory uses m_mutex and handlers, which must
  // exist for as long as it does.
  HttpTransport transport;
};

struct Refusal {
  std::string name;
  http::verb method;
  Headers headers;
  std::string body;
  bool with_session = false;  // add a live session's id
  unsigned status;
  std::string message;
};

class HttpRefusals : public HttpTransportTest, public ::testing::WithParamInterface<Refusal> {};

// Each case expects the same form: a JSON-RPC error with a null id, even where the request carried
// id 1 like k_list, and no session header, even where the request named a live session.
TEST_P(HttpRefusals, AnswerWithTheStatusAndAJsonRpcError) {
  const Refusal& c = GetParam();
  Headers headers = c.headers;
  if (c.with_session) {
    headers.emplace_back("Mcp-Session-Id", open());
  }
  const Seen seen = send(c.method, headers, c.body);
  EXPECT_EQ(seen.status, c.status);
  EXPECT_EQ(seen.header("Content-Type"), "application/json");
  EXPECT_EQ(seen.json()["error"]["message"], c.message) << seen.body;
  EXPECT_TRUE(seen.json()["id"].is_null());
  EXPECT_EQ(seen.header("Mcp-Session-Id"), "");
}

const std::string k_list = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";

// Cases such as unsupported_version ask for a live session so that the refusal comes from the
// version alone and not from a missing id. initialize_on_unknown_session shows that initialize
// does not excuse an unknown id: the answer is 404, not a new session. nested_too_deep sends 200
// open brackets against a limit of 127. The case names become test names, so they hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRefusals,
    ::testing::Values(
        Refusal{"foreign_host", http::verb::post, post_headers({{"Host", "evil.example.com"}}),
                k_init_2025_11, false, 403, "Forbidden: Host header is not allowed"},
        Refusal{"foreign_host_on_a_session", http::verb::post,
                post_headers({{"Host", "evil.example.com:8080"}}), k_list, true, 403,
                "Forbidden: Host header is not allowed"},
        Refusal{"foreign_origin", http::verb::post,
                post_headers({{"Origin", "http://evil.example.com"}}), k_init_2025_11, false, 403,
                "Forbidden: Origin is not allowed"},
        Refusal{"origin_of_another_scheme", http::verb::post,
                post_headers({{"Origin", "http://mcp.example.com"}}), k_init_2025_11, false, 403,
                "Forbidden: Origin is not allowed"},
        Refusal{"unsupported_version", http::verb::post,
                post_headers({{"MCP-Protocol-Version", "1999-01-01"}}), k_list, true, 400,
                "Bad Request: Unsupported protocol version: 1999-01-01"},
        Refusal{"neither_json_nor_events", http::verb::post,
                post_headers({{"Accept", "text/html"}}), k_init_2025_11, false, 406,
                "Not Acceptable: Client must accept application/json and text/event-stream"},
        Refusal{"not_json", http::verb::post, post_headers({{"Content-Type", "text/plain"}}),
                k_init_2025_11, false, 415,
                "Unsupported Media Type: Content-Type must be application/json"},
        Refusal{"malformed", http::verb::post, post_headers(), "{nope", false, 400, "Parse error"},
        Refusal{"nested_too_deep", http::verb::post, post_headers(),
                std::string(200, '[') + std::string(200, ']'), true, 400,
                "Parse error: nesting deeper than 127 levels"},
        Refusal{"no_session", http::verb::post, post_headers(), k_list, false, 400,
                "Bad Request: Mcp-Session-Id header is required"},
        Refusal{"unknown_session", http::verb::post, post_headers({{"Mcp-Session-Id", "abc"}}),
                k_list, false, 404, "Session not found"},
        Refusal{"initialize_on_unknown_session", http::verb::post,
                post_headers({{"Mcp-Session-Id", "abc"}}), k_init_2025_11, false, 404,
                "Session not found"},
        Refusal{"get_without_session",
                http::verb::get,
                {{"Accept", "text/event-stream"}},
                "",
                false,
                400,
                "Bad Request: Mcp-Session-Id header is required"},
        Refusal{"get_unknown_session",
                http::verb::get,
                {{"Accept", "text/event-stream"}, {"Mcp-Session-Id", "abc"}},
                "",
                false,
                404,
                "Session not found"},
        Refusal{"get_without_events",
                http::verb::get,
                {{"Accept", "application/json"}},
                "",
                true,
                406,
                "Not Acceptable: Client must accept text/event-stream"},
        Refusal{"delete_unknown_session",
                http::verb::delete_,
                {{"Mcp-Session-Id", "abc"}},
                "",
                false,
                404,
                "Session not found"},
        Refusal{"put", http::verb::put, {}, "", false, 405, "Method Not Allowed"}),
    [](const auto& info) { return info.param.name; });

TEST(HostAdmission, ComparesHostsWithoutCaseAndPortsOnlyWhereTheEntryNamesOne) {
  const std::vector<std::string> allowed = {"localhost", "127.0.0.1", "::1", "mcp.example.com",
                                            "other.example.com:8443"};
  const std::vector<std::pair<std::string, bool>> cases = {
      {"localhost:8080", true},
      {"LOCALHOST", true},
      {"127.0.0.1:1", true},
      {"[::1]:8080", true},
      {"[::1]", true},
      {"mcp.example.com:443", true},
      {"Mcp.Example.Com", true},
      {"other.example.com:8443", true},
      {"other.example.com", false},
      {"other.example.com:443", false},
      {"evil.example.com", false},
      {"localhost.evil.example.com", false},
      {"", false},
      {"[::2]:8080", false},
  };
  for (const auto& [host, admitted] : cases) {
    EXPECT_EQ(tixhub::mcp::host_allowed(host, allowed), admitted) << host;
  }
}

// A missing port counts as the scheme's default, so https with :443 equals https with no port, and
// :8443 does not. The path of the allowed entry plays no part. An empty origin is refused here,
// yet a request with no Origin header at all is served, as open() relies on.
TEST(OriginAdmission, ComparesSchemeHostAndEffectivePort) {
  const std::vector<std::string> allowed = {"https://mcp.example.com/prefix"};
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://mcp.example.com", true},
      {"https://MCP.example.com:443", true},
      {"https://mcp.example.com:8443", false},
      {"http://mcp.example.com", false},
      {"https://evil.example.com", false},
      {"null", false},
      {"", false},
  };
  for (const auto& [origin, admitted] : cases) {
    EXPECT_EQ(tixhub::mcp::origin_allowed(origin, allowed), admitted) << origin;
  }
}

TEST_F(HttpTransportTest, InitializeOpensASessionWithAFreshRandomId) {
  const Seen first = post(k_init_2025_11, {{"Origin", "https://mcp.example.com"}});
  EXPECT_EQ(first.status, 200u);
  EXPECT_FALSE(first.streamed);
  EXPECT_EQ(first.header("Content-Type"), "application/json");
  EXPECT_EQ(first.json()["result"]["protocolVersion"], "2025-11-25");
  const std::string id = first.header("Mcp-Session-Id");
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
  const std::string second = open(k_init_2025_06);
  EXPECT_NE(second, id);
  EXPECT_EQ(transport.session_count(), 2u);
}

// The failure is reported inside the JSON-RPC answer, so HTTP still says 200; the count of 0 shows
// that nothing was kept.
TEST_F(HttpTransportTest, AFailedInitializeLeavesNoSession) {
  const Seen seen = post(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})");
  EXPECT_EQ(seen.status, 200u);
  EXPECT_EQ(seen.json()["error"]["code"], -32602);
  EXPECT_EQ(seen.header("Mcp-Session-Id"), "");
  EXPECT_EQ(transport.session_count(), 0u);
}

// A request answered at once gets plain JSON even though the client also accepts events. A
// notification has no answer to carry, hence 202 with an empty body.
TEST_F(HttpTransportTest, RequestsAnsweredAtOnceComeAsJsonAndNotificationsGet202) {
  const std::string id = open();
  const Seen listed =
      post(k_list, {{"Mcp-Session-Id", id}, {"MCP-Protocol-Version", "2025-11-25"}});
  EXPECT_EQ(listed.status, 200u);
  EXPECT_FALSE(listed.streamed);
  EXPECT_EQ(listed.json()["result"]["tools"].size(), 4u);
  const Seen noted =
      post(R"({"jsonrpc":"2.0","method":"notifications/initialized"})", {{"Mcp-Session-Id", id}});
  EXPECT_EQ(noted.status, 202u);
  EXPECT_EQ(noted.body, "");
  // Clients of 2025-03-26 send no version header at all.
  EXPECT_EQ(post(R"({"jsonrpc":"2.0","id":2,"method":"ping"})", {{"Mcp-Session-Id", id}}).json(),
            Json::parse(R"({"jsonrpc":"2.0","id":2,"result":{}})"));
}

// Exactly two pieces are expected, so the call has to finish before the first 30 ms keep-alive is
// due.
TEST_F(HttpTransportTest, AToolCallIsAnEventStreamPrimedForCurrentClients) {
  const std::string id = open(k_init_2025_11);
  const Seen seen = call(id, "echo", R"({"x":1})");
  EXPECT_EQ(seen.status, 200u);
  ASSERT_TRUE(seen.streamed);
  EXPECT_EQ(seen.header("Content-Type"), "text/event-stream");
  EXPECT_EQ(seen.header("Cache-Control"), "no-cache");
  ASSERT_EQ(seen.pieces.size(), 2u);
  // The priming event has an id, empty data and a reconnect delay of 3000 ms. It uses up event id
  // 1, so the answer below is event 2; the JSON-RPC id 5 is separate from both.
  EXPECT_EQ(seen.pieces[0], "id: 1\nretry: 3000\ndata: \n\n");
  EXPECT_EQ(
      seen.pieces[1],
      "event: message\nid: 2\ndata: "
      R"({"jsonrpc":"2.0","id":5,"result":{"content":[{"type":"text","text":"{\"x\":1}"}],"isError":false}})"
      "\n\n");
}

TEST_F(HttpTransportTest, OlderClientsGetNoPrimingEvent) {
  const std::string id = open(k_init_2025_06);
  const Seen seen = call(id, "echo", "{}");
  ASSERT_EQ(seen.pieces.size(), 1u);
  EXPECT_THAT(seen.pieces[0], ::testing::StartsWith("event: message\nid: 1\ndata: {"));
}

TEST_F(HttpTransportTest, AClientThatTakesOnlyJsonWaitsForTheCall) {
  const std::string id = open();
  const Seen seen = call(id, "echo", R"({"y":2})", {{"Accept", "application/json"}});
  EXPECT_FALSE(seen.streamed);
  EXPECT_EQ(seen.header("Content-Type"), "application/json");
  EXPECT_EQ(seen.json()["result"]["content"][0]["text"], R"({"y":2})");
}

// The test thread is blocked inside call() until the answer comes, so a second thread has to open
// the gate. It waits for the tool to start, then lets 100 ms pass, which is room for about three
// 30 ms keep-alives and well under the cap of 16 pieces.
TEST_F(HttpTransportTest, ALongCallKeepsItsStreamAliveWithComments) {
  const std::string id = open(k_init_2025_06);
  std::thread opener([this] {
    handler(0).wait_started({"g"});
    std::this_thread::sleep_for(100ms);
    handler(0).open("g");
  });
  const Seen seen = call(id, "gate", R"({"gate":"g"})");
  // Joined before the first ASSERT, because an early return past a joinable std::thread would end
  // the program.
  opener.join();
  ASSERT_GE(seen.pieces.size(), 2u);
  EXPECT_EQ(seen.pieces.front(), ": keep-alive\n\n");
  EXPECT_THAT(seen.pieces.back(), ::testing::HasSubstr(R"("text":"gate g")"));
}

TEST_F(HttpTransportTest, TheCallerAttachmentReachesTheCall) {
  const std::string id = open();
  send(http::verb::post, post_headers({{"Mcp-Session-Id", id}}),
       R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"echo"}})", "owner-1", 16,
       std::string("request parts"));
  ASSERT_EQ(handler(0).calls().size(), 1u);
  EXPECT_EQ(handler(0).calls()[0].transport, "request parts");
}

// Another owner gets 404, the same status as for an id that does not exist. The last request shows
// that the other owner's DELETE did not end the session either.
TEST_F(HttpTransportTest, ASessionAnswersOnlyTheCallerThatOpenedIt) {
  const std::string id = open(k_init_2025_11, "account-1");
  for (const auto method : {http::verb::post, http::verb::get, http::verb::delete_}) {
    Headers headers =
        method == http::verb::post ? post_headers() : Headers{{"Accept", "text/event-stream"}};
    headers.emplace_back("Mcp-Session-Id", id);
    const Seen seen = send(method, headers, method == http::verb::post ? k_list : "", "account-2");
    EXPECT_EQ(seen.status, 404u) << http::to_string(method);
  }
  EXPECT_EQ(post(k_list, {{"Mcp-Session-Id", id}}, "account-1").status, 200u);
}

// The gate is not opened here, so it is the DELETE from the second thread that has to end the
// stream. That may happen before the first keep-alive is due, and then there are no pieces for the
// loop to check.
TEST_F(HttpTransportTest, DeleteEndsTheSessionAndAbandonsItsCalls) {
  const std::string id = open(k_init_2025_06);
  std::thread deleter([this, id] {
    handler(0).wait_started({"g"});
    const Seen deleted = send(http::verb::delete_, {{"Mcp-Session-Id", id}});
    EXPECT_EQ(deleted.status, 200u);
  });
  const Seen seen = call(id, "gate", R"({"gate":"g"})");
  deleter.join();
  EXPECT_TRUE(seen.streamed);
  for (const auto& piece : seen.pieces) {
    EXPECT_EQ(piece, ": keep-alive\n\n");  // the abandoned call sends no answer
  }
  EXPECT_EQ(post(k_list, {{"Mcp-Session-Id", id}}).status, 404u);
  EXPECT_EQ(transport.session_count(), 0u);
}

// No answer will finish this stream, so the DELETE after 150 ms has to. The cap of 1000 pieces is
// far beyond what 30 ms keep-alives produce in that time, so it is not the cap that stops the
// reading.
TEST_F(HttpTransportTest, TheSessionStreamPrimesKeepsAliveAndEndsWithTheSession) {
  const std::string id = open(k_init_2025_11);
  std::thread deleter([this, id] {
    std::this_thread::sleep_for(150ms);
    send(http::verb::delete_, {{"Mcp-Session-Id", id}});
  });
  const Seen seen = send(http::verb::get, {{"Accept", "text/event-stream"}, {"Mcp-Session-Id", id}},
                         "", "owner-1", 1000);
  deleter.join();
  EXPECT_EQ(seen.status, 200u);
  EXPECT_EQ(seen.header("Content-Type"), "text/event-stream");
  ASSERT_GE(seen.pieces.size(), 2u);
  EXPECT_EQ(seen.pieces[0], "id: 1\nretry: 3000\ndata: \n\n");
  EXPECT_EQ(seen.pieces[1], ": keep-alive\n\n");
}

TEST_F(HttpTransportTest, ANewerSessionStreamReplacesTheOlder) {
  const std::string id = open(k_init_2025_06);
  asio::io_context io;
  // Only queued here; the older exchange starts when io.run() is reached below, and the 100 ms
  // delay in the thread gives its stream time to be in place before the newer one arrives.
  auto older = asio::co_spawn(
      io,
      exchange(transport,
               request(http::verb::get, {{"Accept", "text/event-stream"}, {"Mcp-Session-Id", id}}),
               HttpCaller{"owner-1", {}}, 1000),
      asio::use_future);
  std::thread newer([this, id] {
    std::this_thread::sleep_for(100ms);
    asio::io_context io2;
    // The cap of 1 lets this exchange leave after one keep-alive, since nothing in the test ends
    // its stream.
    auto seen = asio::co_spawn(io2,
                               exchange(transport,
                                        request(http::verb::get, {{"Accept", "text/event-stream"},
                                                                  {"Mcp-Session-Id", id}}),
                                        HttpCaller{"owner-1", {}}, 1),
                               asio::use_future);
    io2.run();
    EXPECT_EQ(seen.get().status, 200u);
  });
  io.run();  // returns once the older stream has ended
  newer.join();
  EXPECT_EQ(older.get().status, 200u);
  EXPECT_EQ(transport.session_count(), 1u);
}

class IdleSessions : public HttpTransportTest {
 public:
  IdleSessions() : HttpTransportTest(short_idle()) {}
  // Static because it runs before the base class is constructed, when no member may be used yet.
  static HttpOptions short_idle() {
    HttpOptions options = test_options();
    options.session_idle = 100ms;
    return options;
  }
};

// The busy session is opened second, so its gate is in handler 1. The wait of 250 ms is more than
// twice the 100 ms bound, so the idle session lapses, while the running call keeps the other one
// from counting as idle.
TEST_F(IdleSessions, EndOnceIdlePastTheBoundButNotWhileACallRuns) {
  const std::string idle = open();
  const std::string busy = open(k_init_2025_06);
  std::thread caller([this, busy] { call(busy, "gate", R"({"gate":"g"})"); });
  handler(1).wait_started({"g"});
  std::this_thread::sleep_for(250ms);
  EXPECT_EQ(transport.session_count(), 1u);
  EXPECT_EQ(post(k_list, {{"Mcp-Session-Id", idle}}).status, 404u);
  handler(1).open("g");
  caller.join();
  EXPECT_EQ(post(k_list, {{"Mcp-Session-Id", busy}}).status, 200u);
}

}  // namespace
